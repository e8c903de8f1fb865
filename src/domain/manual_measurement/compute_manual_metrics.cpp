// Point coordinates become 64-bit floats before any difference is taken. A calibration made for
// another frame size, or one whose millimetre values come out non-finite, is treated as missing:
// millimetres for another frame, or infinite ones, would be wrong numbers shown as measurements.
#include "domain/manual_measurement/compute_manual_metrics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "domain/manual_measurement/usable_calibration.hpp"
#include "base/trim_white_space.hpp"
#include "domain/validation/validate_measurement_geometry.hpp"

namespace kestrum::domain {
namespace {

using Metrics = std::expected<model::ManualMeasurementMetrics, model::CommandError>;

// Used both when there is no usable scale and when the scale gives non-finite millimetres, so the
// caller handles a single error code for both.
model::CommandError calibration_required(const char* kind) {
  return model::CommandError::make_recoverable("measurement_calibration_required",
                                               std::string("Calibrate before measuring ") + kind + " dimensions.");
}

model::CommandError invalid(const char* code, const char* message) {
  return model::CommandError::make_recoverable(code, message);
}

struct Point {
  double x;
  double y;
};

Point to_point(const model::ImagePoint& p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Visitor with one overload for each kind of shape. `scale` is empty when the calibration cannot
// be used; each overload except the angle's tests it before doing anything else, so a missing
// calibration is reported ahead of a degenerate shape.
struct MetricsOf {
  std::optional<double> scale;

  Metrics operator()(const model::ManualMeasurementGeometry::Line& line) const {
    if (!scale) {
      return std::unexpected(calibration_required("line"));
    }
    model::ManualMeasurementMetrics::Line m;
    m.pixel_distance = distance(to_point(line.point1), to_point(line.point2));
    m.length_millimeters = *scale * m.pixel_distance;
    // A finite scale is not enough: 1e308 mm per pixel over 100 pixels overflows to infinity.
    if (!all_finite({m.length_millimeters})) {
      return std::unexpected(calibration_required("line"));
    }
    return model::ManualMeasurementMetrics{m};
  }

  Metrics operator()(const model::ManualMeasurementGeometry::Rectangle& rectangle) const {
    if (!scale) {
      return std::unexpected(calibration_required("rectangle"));
    }
    const model::Roi& r = rectangle.rect;
    model::ManualMeasurementMetrics::Rectangle m;
    m.width_pixels = r.width;
    m.height_pixels = r.height;
    // Widened before multiplying, because 32-bit arithmetic would wrap: 70,000 by 70,000 is
    // 4,900,000,000, above the 32-bit maximum of 4,294,967,295.
    m.area_pixels_squared = std::uint64_t{r.width} * r.height;
    m.width_millimeters = static_cast<double>(r.width) * *scale;
    m.height_millimeters = static_cast<double>(r.height) * *scale;
    // Multiplying the two millimetre sides applies the scale twice, as an area needs: 200 by 100
    // pixels at 0.1 gives 20 by 10 mm and 200 square millimetres. The area can overflow while both
    // sides are finite, so it is tested as well.
    m.area_millimeters_squared = m.width_millimeters * m.height_millimeters;
    if (!all_finite({m.width_millimeters, m.height_millimeters, m.area_millimeters_squared})) {
      return std::unexpected(calibration_required("rectangle"));
    }
    return model::ManualMeasurementMetrics{m};
  }

  // Needs no scale, since an angle is the same in pixels and millimetres; this is the one
  // measurement that works uncalibrated.
  Metrics operator()(const model::ManualMeasurementGeometry::Angle& angle) const {
    const Point vertex = to_point(angle.vertex);
    const Point a = to_point(angle.point_a);
    const Point c = to_point(angle.point_c);
    const double ax = a.x - vertex.x, ay = a.y - vertex.y;
    const double cx = c.x - vertex.x, cy = c.y - vertex.y;
    const double arm_a = std::hypot(ax, ay);
    const double arm_c = std::hypot(cx, cy);
    // Besides refusing points that coincide with the vertex, this keeps the product of the arms,
    // the divisor below, away from zero.
    if (arm_a < kSmallestAngleArm || arm_c < kSmallestAngleArm) {
      return std::unexpected(
          invalid("measurement_angle_invalid", "Invalid angle measurement. Select three distinct points."));
    }
    // Rounding can push the quotient just past 1 or -1 when the arms lie on one line, and acos
    // would then return NaN. Arms (10, 0) and (0, 5) have a dot product of 0, hence 90 degrees;
    // results run from 0 to 180, whichever arm comes first.
    const double cosine = std::clamp((ax * cx + ay * cy) / (arm_a * arm_c), -1.0, 1.0);
    model::ManualMeasurementMetrics::Angle m;
    m.angle_degrees = std::acos(cosine) * kDegreesPerRadian;
    return model::ManualMeasurementMetrics{m};
  }

  Metrics operator()(const model::ManualMeasurementGeometry::Circle& circle) const {
    if (!scale) {
      return std::unexpected(calibration_required("circle"));
    }
    const Point p1 = to_point(circle.point1), p2 = to_point(circle.point2), p3 = to_point(circle.point3);
    if (distance(p1, p2) < kSmallestCirclePointDistance || distance(p2, p3) < kSmallestCirclePointDistance ||
        distance(p1, p3) < kSmallestCirclePointDistance) {
      return std::unexpected(invalid("measurement_circle_invalid", "Select three distinct points on the circle."));
    }
    // Four times the signed area of the triangle, so it approaches zero as the points line up. For
    // (0, 0), (4, 0) and (0, 4) it is 32. The sign follows the order of the points and cancels in
    // the divisions below.
    const double d = 2.0 * (p1.x * (p2.y - p3.y) + p2.x * (p3.y - p1.y) + p3.x * (p1.y - p2.y));
    if (std::fabs(d) < kCircleCollinearityLimit) {
      return std::unexpected(invalid("measurement_circle_collinear",
                                     "The selected circle points are collinear or too close to collinear."));
    }
    const double s1 = p1.x * p1.x + p1.y * p1.y;
    const double s2 = p2.x * p2.x + p2.y * p2.y;
    const double s3 = p3.x * p3.x + p3.y * p3.y;
    model::ManualMeasurementMetrics::Circle m;
    // Circumcentre formula. With the same three points, s1, s2 and s3 are 0, 16 and 16, both
    // numerators are 64 and the centre is (2, 2), with a radius of about 2.83 pixels.
    m.center_x = (s1 * (p2.y - p3.y) + s2 * (p3.y - p1.y) + s3 * (p1.y - p2.y)) / d;
    m.center_y = (s1 * (p3.x - p2.x) + s2 * (p1.x - p3.x) + s3 * (p2.x - p1.x)) / d;
    m.radius_pixels = std::hypot(p1.x - m.center_x, p1.y - m.center_y);
    // Points that are nearly in line can pass the collinearity test and still give an enormous
    // circle; the upper radius limit stops those.
    if (!all_finite({m.center_x, m.center_y, m.radius_pixels}) || m.radius_pixels < kSmallestCircleRadius ||
        m.radius_pixels > kLargestCircleRadius) {
      return std::unexpected(invalid("measurement_circle_invalid", "Invalid circle measurement."));
    }
    m.radius_millimeters = m.radius_pixels * *scale;
    m.diameter_millimeters = 2.0 * m.radius_millimeters;
    m.circumference_millimeters = kTwoPi * m.radius_millimeters;
    m.area_millimeters_squared = kPi * m.radius_millimeters * m.radius_millimeters;
    if (!all_finite({m.radius_millimeters, m.diameter_millimeters, m.circumference_millimeters,
                     m.area_millimeters_squared})) {
      return std::unexpected(calibration_required("circle"));
    }
    return model::ManualMeasurementMetrics{m};
  }

  Metrics operator()(const model::ManualMeasurementGeometry::Polygon& polygon) const {
    if (!scale) {
      return std::unexpected(calibration_required("polygon"));
    }
    const std::vector<model::ImagePoint>& points = polygon.points;
    double perimeter = 0.0;
    double twice_signed_area = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point a = to_point(points[i]);
      // The modulo closes the outline by joining the last point to the first. With no points the
      // loop does not run, and the zero area is refused below.
      const Point b = to_point(points[(i + 1) % points.size()]);
      perimeter += distance(a, b);
      // Shoelace sum: its sign depends on the drawing direction, so the absolute value is taken
      // afterwards. A 10 by 10 square sums to 200 either way round, giving an area of 100 and a
      // perimeter of 40. Where an outline crosses itself, parts of opposite direction cancel.
      twice_signed_area += a.x * b.y - b.x * a.y;
    }
    model::ManualMeasurementMetrics::Polygon m;
    m.area_pixels_squared = std::fabs(twice_signed_area) * 0.5;
    // Written as a negated "greater than" so that NaN is refused too. An area of exactly 0.5 is
    // also refused.
    if (!(m.area_pixels_squared > kSmallestPolygonArea)) {
      return std::unexpected(invalid("measurement_polygon_invalid", "Invalid polygon measurement."));
    }
    m.point_count = static_cast<std::uint32_t>(
        std::min<std::size_t>(points.size(), std::numeric_limits<std::uint32_t>::max()));
    m.perimeter_pixels = perimeter;
    m.perimeter_millimeters = *scale * m.perimeter_pixels;
    // The scale is applied once on each side of the area, so its square is never formed alone,
    // where a tiny or huge scale could underflow or overflow before the area offsets it.
    m.area_millimeters_squared = *scale * m.area_pixels_squared * *scale;
    if (!all_finite({m.perimeter_millimeters, m.area_millimeters_squared})) {
      return std::unexpected(calibration_required("polygon"));
    }
    return model::ManualMeasurementMetrics{m};
  }
};

}  // namespace

// Checks run from identity to geometry to calibration and shape, and the first failure is
// returned.
std::expected<model::ManualMeasurementResult, model::CommandError> compute_manual_metrics(
    model::ManualMeasurementEvaluationRequest request) {
  model::ManualMeasurementDefinition& definition = request.definition;
  if (base::is_blank(definition.id) || base::is_blank(definition.label)) {
    return std::unexpected(
        model::CommandError::make_recoverable("measurement_identity_invalid", "Measurement id and label are required."));
  }
  // Must come before the visit: the overloads do not check points against the frame themselves.
  if (auto valid = validate_measurement_geometry(definition.geometry, request.frame_size.width,
                                                 request.frame_size.height);
      !valid) {
    return std::unexpected(valid.error());
  }
  auto metrics = std::visit(MetricsOf{usable_scale(request.calibration, request.frame_size)}, definition.geometry.value);
  if (!metrics) {
    return std::unexpected(metrics.error());
  }
  model::ManualMeasurementResult result;
  // Moved only now, because the metrics were computed from the geometry still inside the
  // definition.
  result.measurement_id = std::move(definition.id);
  result.label = std::move(definition.label);
  result.geometry = std::move(definition.geometry);
  result.metrics = std::move(*metrics);
  return result;
}

}  // namespace kestrum::domain
