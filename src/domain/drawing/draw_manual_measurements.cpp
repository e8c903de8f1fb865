// Circles are drawn by the shared circle outline, which computes only the segments that can
// reach the image.
#include "domain/drawing/draw_manual_measurements.hpp"

#include <algorithm>
#include <limits>
#include <variant>

#include "domain/drawing/draw_circle_outline.hpp"
#include "domain/drawing/draw_rect_outline.hpp"
#include "domain/drawing/draw_thick_line.hpp"
#include "domain/drawing/pixel_coordinate.hpp"

namespace kestrum::domain {
namespace {

// Paints the calibration line, if there is one, and then the measurement results, later ones over
// earlier ones. The geometry type of a result selects its shape; a circle also looks at the
// result's metrics, where its centre and radius are read. Integer points are clamped to the signed
// range of the line drawing, while circle centres and radii are rounded from floating point.
std::int32_t coordinate(std::uint32_t value) {
  // 3000000000 is held at 2147483647; a wrapping cast would make it −1294967296 and put the point
  // on the opposite side of the image.
  return static_cast<std::int32_t>(std::min<std::uint32_t>(value, std::numeric_limits<std::int32_t>::max()));
}

std::uint64_t line(ReportImage& image, const model::ImagePoint& a, const model::ImagePoint& b, RgbColour colour,
                   std::uint32_t thickness) {
  return draw_thick_line(image, coordinate(a.x), coordinate(a.y), coordinate(b.x), coordinate(b.y), colour, thickness);
}

std::uint64_t draw_circle(ReportImage& image, const model::ManualMeasurementMetricsCircle& circle) {
  return draw_circle_outline(image, round_pixel_coordinate(circle.center_x), round_pixel_coordinate(circle.center_y),
                             round_pixel_coordinate(circle.radius_pixels), kMeasurementColour, kMeasurementThickness);
}

std::uint64_t draw_result(ReportImage& image, const model::ManualMeasurementResult& result) {
  std::uint64_t work = 0;
  constexpr RgbColour c = kMeasurementColour;
  constexpr std::uint32_t t = kMeasurementThickness;
  std::visit(
      [&](const auto& geometry) {
        using G = std::decay_t<decltype(geometry)>;
        if constexpr (std::is_same_v<G, model::ManualMeasurementGeometryLine>) {
          work += line(image, geometry.point1, geometry.point2, c, t);
        } else if constexpr (std::is_same_v<G, model::ManualMeasurementGeometryRectangle>) {
          draw_rect_outline(image, geometry.rect, c);
        } else if constexpr (std::is_same_v<G, model::ManualMeasurementGeometryAngle>) {
          work += line(image, geometry.point_a, geometry.vertex, c, t);
          work += line(image, geometry.vertex, geometry.point_c, c, t);
        } else if constexpr (std::is_same_v<G, model::ManualMeasurementGeometryCircle>) {
          // get_if gives null when the metrics hold another type, and the three points are joined
          // instead. A circle whose radius rounds to 0 stays on this path and draws nothing.
          if (const auto* circle = std::get_if<model::ManualMeasurementMetricsCircle>(&result.metrics.value)) {
            work += draw_circle(image, *circle);
          } else {
            work += line(image, geometry.point1, geometry.point2, c, t);
            work += line(image, geometry.point2, geometry.point3, c, t);
            work += line(image, geometry.point3, geometry.point1, c, t);
          }
        } else {
          const auto& points = geometry.points;
          // Leaves only the lambda; draw_result still returns its count, which is 0 here.
          if (points.size() < 2) return;
          for (std::size_t i = 1; i < points.size(); ++i) work += line(image, points[i - 1], points[i], c, t);
          // Four points give three edges plus this closing one; with two points it would only
          // retrace the single edge.
          if (points.size() >= 3) work += line(image, points.back(), points.front(), c, t);
        }
      },
      result.geometry.value);
  return work;
}

}  // namespace

std::uint64_t draw_manual_measurements(ReportImage& image, const std::optional<model::CalibrationInfo>& calibration,
                                       std::span<const model::ManualMeasurementResult> results) {
  std::uint64_t work = 0;
  if (calibration) {
    // Thickness 2 gives a brush radius of (2 − 1) / 2 = 0 in whole numbers, hence a single-pixel
    // line. Drawn first, it is covered by results that cross it.
    work += line(image, calibration->point1, calibration->point2, kCalibrationLineColour, kCalibrationLineThickness);
  }
  for (const auto& result : results) work += draw_result(image, result);
  return work;
}

}  // namespace kestrum::domain
