// Circle vertices are computed only for the segments whose sector can reach the image: a
// radius of 10^8 pixels would otherwise cost 8·10^8 trigonometric calls for a frame that shows
// a few thousand of them. A segment lies within its sector's bounding box (give or take the
// rounding of its ends), so skipping the sectors whose box misses the image grown by the brush
// radius skips nothing that would paint; the runs are halved until they miss or are short.
#include "domain/drawing/draw_manual_measurements.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <variant>

#include "domain/drawing/draw_rect_outline.hpp"
#include "domain/drawing/draw_thick_line.hpp"

namespace kestrum::domain {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Halves away from zero, saturated to the signed 32-bit range, NaN as 0.
std::int32_t round_saturated(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded <= static_cast<double>(kMin)) return kMin;
  if (rounded >= static_cast<double>(kMax)) return kMax;
  return static_cast<std::int32_t>(rounded);
}

std::int32_t coordinate(std::uint32_t value) { return static_cast<std::int32_t>(std::min<std::uint32_t>(value, kMax)); }

std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, kMin, kMax));
}

std::uint64_t line(ReportImage& image, const model::ImagePoint& a, const model::ImagePoint& b, RgbColour colour,
                   std::uint32_t thickness) {
  return draw_thick_line(image, coordinate(a.x), coordinate(a.y), coordinate(b.x), coordinate(b.y), colour, thickness);
}

struct CircleVertex {
  std::int32_t x;
  std::int32_t y;
};

CircleVertex circle_vertex(std::int32_t cx, std::int32_t cy, std::int32_t r, std::uint32_t k, std::uint32_t n) {
  const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
  return {saturating_add(cx, round_saturated(static_cast<double>(r) * std::cos(angle))),
          saturating_add(cy, round_saturated(static_cast<double>(r) * std::sin(angle)))};
}

// Whether the arc from angle a0 to a1 can come within `reach` pixels of the image: its
// bounding box holds the arc and so every chord between points of it.
bool sector_may_reach(const ReportImage& image, double cx, double cy, double r, double a0, double a1,
                      double reach) {
  const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
  double min_x = std::min(c0, c1), max_x = std::max(c0, c1), min_y = std::min(s0, s1), max_y = std::max(s0, s1);
  // An axis crossing inside the sector puts the arc's extreme there.
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const double axis = quarter * std::numbers::pi / 2.0;
    if (axis > a0 && axis < a1) {
      min_x = std::min(min_x, std::cos(axis));
      max_x = std::max(max_x, std::cos(axis));
      min_y = std::min(min_y, std::sin(axis));
      max_y = std::max(max_y, std::sin(axis));
    }
  }
  // The rounded vertices may stray half a pixel beyond the exact arc.
  const double slack = reach + 1.0;
  const double left = cx + r * min_x - slack, right = cx + r * max_x + slack;
  const double top = cy + r * min_y - slack, bottom = cy + r * max_y + slack;
  return right >= 0.0 && bottom >= 0.0 && left < static_cast<double>(image.width) &&
         top < static_cast<double>(image.height);
}

// Work counts vertices computed plus the line drawing's own work.
struct CircleDrawing {
  ReportImage& image;
  std::int32_t cx, cy, r;
  std::uint32_t n;
  std::uint64_t work = 0;

  double angle(std::uint32_t k) const { return 2.0 * std::numbers::pi * static_cast<double>(k) / n; }

  // Segments first+1 … last, halving the run until it is short or misses the image.
  void draw(std::uint32_t first, std::uint32_t last) {
    ++work;
    const double reach = static_cast<double>((kMeasurementThickness - 1) / 2);
    if (!sector_may_reach(image, cx, cy, r, angle(first), angle(last), reach)) return;
    if (last - first > kShortRun) {
      const std::uint32_t middle = first + (last - first) / 2;
      draw(first, middle);
      draw(middle, last);
      return;
    }
    CircleVertex previous = circle_vertex(cx, cy, r, first, n);
    for (std::uint32_t k = first + 1; k <= last; ++k) {
      const CircleVertex next = circle_vertex(cx, cy, r, k, n);
      work += 1 + draw_thick_line(image, previous.x, previous.y, next.x, next.y, kMeasurementColour,
                                  kMeasurementThickness);
      previous = next;
    }
  }

  static constexpr std::uint32_t kShortRun = 32;
};

std::uint64_t draw_circle(ReportImage& image, const model::ManualMeasurementMetricsCircle& circle) {
  const std::int32_t r = round_saturated(circle.radius_pixels);
  if (r < 1) return 0;
  CircleDrawing drawing{image, round_saturated(circle.center_x), round_saturated(circle.center_y), r,
                        circle_segment_count(r)};
  // Quarter turns first: the sector test reasons about arcs shorter than that.
  for (std::uint32_t q = 0; q < 4; ++q) {
    drawing.draw(static_cast<std::uint32_t>(std::uint64_t{drawing.n} * q / 4),
                 static_cast<std::uint32_t>(std::uint64_t{drawing.n} * (q + 1) / 4));
  }
  return drawing.work;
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
          if (const auto* circle = std::get_if<model::ManualMeasurementMetricsCircle>(&result.metrics.value)) {
            work += draw_circle(image, *circle);
          } else {
            work += line(image, geometry.point1, geometry.point2, c, t);
            work += line(image, geometry.point2, geometry.point3, c, t);
            work += line(image, geometry.point3, geometry.point1, c, t);
          }
        } else {
          const auto& points = geometry.points;
          if (points.size() < 2) return;
          for (std::size_t i = 1; i < points.size(); ++i) work += line(image, points[i - 1], points[i], c, t);
          if (points.size() >= 3) work += line(image, points.back(), points.front(), c, t);
        }
      },
      result.geometry.value);
  return work;
}

}  // namespace

std::uint32_t circle_segment_count(std::int32_t radius) {
  const std::int64_t eight_r = std::int64_t{radius} * 8;
  if (eight_r > kMax) return 48;
  return static_cast<std::uint32_t>(std::max<std::int64_t>(48, eight_r));
}

std::uint64_t draw_manual_measurements(ReportImage& image, const std::optional<model::CalibrationInfo>& calibration,
                                       std::span<const model::ManualMeasurementResult> results) {
  std::uint64_t work = 0;
  if (calibration) {
    work += line(image, calibration->point1, calibration->point2, kCalibrationLineColour, kCalibrationLineThickness);
  }
  for (const auto& result : results) work += draw_result(image, result);
  return work;
}

}  // namespace kestrum::domain
