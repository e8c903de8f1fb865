// One rule set per geometry kind; the first failing rule ends the check.
#include "domain/validation/validate_measurement_geometry.hpp"

#include <string>
#include <variant>

#include "domain/validation/validate_calibration_info.hpp"

namespace kestrum::domain {

// Takes a view of the points, which the caller must keep alive during the call. An empty span or a
// single point inside the frame passes, since the number of points is not checked here.
std::expected<void, model::CommandError> validate_measurement_points(std::string_view kind,
                                                                     std::span<const model::ImagePoint> points,
                                                                     std::uint32_t frame_width,
                                                                     std::uint32_t frame_height) {
  for (const model::ImagePoint& point : points) {
    if (auto inside = validate_point_inside(point, frame_width, frame_height); !inside) {
      return inside;
    }
  }
  // Compares each pair once; three points give the pairs 0-1, 0-2 and 1-2. The work grows with the
  // square of the count, which is negligible for the two or three points passed in this file.
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      if (points[i] == points[j]) {
        return std::unexpected(model::CommandError::make_recoverable(
            "project_measurement_geometry_invalid",
            "The " + std::string(kind) + " measurement contains duplicate points."));
      }
    }
  }
  return {};
}

namespace {

// Visitor over the geometry variant, carrying the frame size. Each kind has its own overload and
// there is no catch-all, so a new kind added to the variant does not compile until its rules are
// written here.
struct GeometryCheck {
  std::uint32_t width;
  std::uint32_t height;

  std::expected<void, model::CommandError> operator()(const model::ManualMeasurementGeometry::Line& line) const {
    const model::ImagePoint points[] = {line.point1, line.point2};
    return validate_measurement_points("line", points, width, height);
  }
  // All three points must differ, because an arm that ends on the vertex has no direction. Points
  // on one straight line are accepted.
  std::expected<void, model::CommandError> operator()(const model::ManualMeasurementGeometry::Angle& angle) const {
    const model::ImagePoint points[] = {angle.point_a, angle.vertex, angle.point_c};
    return validate_measurement_points("angle", points, width, height);
  }
  // Only equality is tested; three different points on one line pass here although no circle runs
  // through them.
  std::expected<void, model::CommandError> operator()(const model::ManualMeasurementGeometry::Circle& circle) const {
    const model::ImagePoint points[] = {circle.point1, circle.point2, circle.point3};
    return validate_measurement_points("circle", points, width, height);
  }
  std::expected<void, model::CommandError> operator()(const model::ManualMeasurementGeometry::Rectangle& r) const {
    const model::Roi& rect = r.rect;
    // Any positive size will do, so a 1 × 1 rectangle passes; the minimum side of a ROI does not
    // apply to measurements.
    if (rect.width == 0 || rect.height == 0) {
      return std::unexpected(model::CommandError::make_recoverable(
          "project_measurement_rectangle_invalid", "A rectangle measurement must have positive width and height."));
    }
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
    // The overflow tests come first, so that `right` and `bottom` are compared only when they hold
    // true sums. A rectangle ending exactly at the frame edge passes: x = 600 with width 40 in a
    // frame 640 wide.
    if (__builtin_add_overflow(rect.x, rect.width, &right) || __builtin_add_overflow(rect.y, rect.height, &bottom) ||
        right > width || bottom > height) {
      return std::unexpected(model::CommandError::make_recoverable(
          "project_measurement_rectangle_out_of_bounds", "The rectangle measurement exceeds the frame bounds."));
    }
    return {};
  }
  std::expected<void, model::CommandError> operator()(const model::ManualMeasurementGeometry::Polygon& polygon) const {
    if (polygon.points.size() < 3) {
      return std::unexpected(model::CommandError::make_recoverable(
          "project_polygon_invalid", "A polygon measurement requires at least three points."));
    }
    // Goes straight to the point check instead of validate_measurement_points, which would refuse
    // a polygon that repeats its first point to close itself.
    for (const model::ImagePoint& point : polygon.points) {
      if (auto inside = validate_point_inside(point, width, height); !inside) {
        return inside;
      }
    }
    return {};
  }
};

}  // namespace

std::expected<void, model::CommandError> validate_measurement_geometry(const model::ManualMeasurementGeometry& geometry,
                                                                       std::uint32_t frame_width,
                                                                       std::uint32_t frame_height) {
  // The aggregate is filled in member order, width and then height; swapping the two members would
  // silently swap the limits.
  return std::visit(GeometryCheck{frame_width, frame_height}, geometry.value);
}

}  // namespace kestrum::domain
