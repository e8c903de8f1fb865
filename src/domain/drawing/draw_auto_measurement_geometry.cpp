// The status colours are the inspection decision colours, so a report reads one palette:
// green for what passed or only measured, amber for what needs a look, red for failures.
#include "domain/drawing/draw_auto_measurement_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "domain/drawing/draw_circle_outline.hpp"
#include "domain/drawing/draw_rect_outline.hpp"
#include "domain/drawing/draw_roi_decision_outlines.hpp"
#include "domain/drawing/draw_thick_line.hpp"
#include "domain/drawing/pixel_coordinate.hpp"

namespace kestrum::domain {
namespace {

// Turns one measurement tool result into marks on the report image: the status picks the colour,
// the type of the stored geometry picks the drawing path, and that path's work count goes back to
// the caller. Floating-point geometry is rounded to pixels here, just before the shared line,
// rectangle and circle drawing takes over. An edge pair has two routes: its fitted edges first,
// its edge points as a fallback.
constexpr std::uint32_t kGeometryThickness = 3;

using Geometry = model::AutoMeasurementGeometry;

std::uint64_t line(ReportImage& image, double x1, double y1, double x2, double y2, RgbColour colour) {
  return draw_thick_line(image, round_pixel_coordinate(x1), round_pixel_coordinate(y1), round_pixel_coordinate(x2),
                         round_pixel_coordinate(y2), colour, kGeometryThickness);
}

std::uint64_t draw_rectangle(ReportImage& image, const Geometry::Rectangle& rect, RgbColour colour) {
  // The size is taken from the unclamped sides: left −10 and right 50 give x 0 and width 60.
  // Reversed sides give size 0, which draws nothing.
  const model::Roi outline{round_pixel_extent(std::max(rect.left, 0.0)), round_pixel_extent(std::max(rect.top, 0.0)),
                           round_pixel_extent(std::max(rect.right - rect.left, 0.0)),
                           round_pixel_extent(std::max(rect.bottom - rect.top, 0.0))};
  draw_rect_outline(image, outline, colour);
  return 4;
}

std::uint64_t draw_edge_pair(ReportImage& image, const Geometry::EdgePair& pair, RgbColour colour) {
  std::uint64_t work = 0;
  bool drawn = false;
  for (const auto* edge : {&pair.first_edge, &pair.second_edge}) {
    if (!*edge) continue;
    const auto& e = **edge;
    // Tested before rounding, because round_pixel_coordinate turns NaN into 0 and would paint a
    // line to a place that was not measured.
    if (!std::isfinite(e.x1) || !std::isfinite(e.y1) || !std::isfinite(e.x2) || !std::isfinite(e.y2)) continue;
    work += line(image, e.x1, e.y1, e.x2, e.y2, colour);
    drawn = true;
  }
  // The flag is needed because work stays 0 for an edge wholly above or below the image; such an
  // edge still counts as drawn and keeps the fallback from running.
  if (drawn) return work;

  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Inverted infinities let the first finite point set all four bounds.
  double min_x = kInf, max_x = -kInf, min_y = kInf, max_y = -kInf;
  bool any = false;
  for (const auto* points : {&pair.edge_points_a, &pair.edge_points_b}) {
    for (const auto& point : *points) {
      if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
      min_x = std::min(min_x, point.x);
      max_x = std::max(max_x, point.x);
      min_y = std::min(min_y, point.y);
      max_y = std::max(max_y, point.y);
      any = true;
    }
  }
  if (!any) return work;
  const double p1 = pair.first_position, p2 = pair.second_position;
  if (pair.direction == model::AutoMeasurementDirection::Horizontal) {
    // Points spanning y 10 to 40 with positions 100 and 180 give vertical lines at x 100 and x
    // 180, both from y 10 to 40.
    work += line(image, p1, min_y, p1, max_y, colour);
    work += line(image, p2, min_y, p2, max_y, colour);
  } else {
    work += line(image, min_x, p1, max_x, p1, colour);
    work += line(image, min_x, p2, max_x, p2, colour);
  }
  return work;
}

}  // namespace

RgbColour auto_measurement_status_colour(model::AutoMeasurementResultStatus status) {
  using enum model::AutoMeasurementResultStatus;
  switch (status) {
    case NotSupported:
    case Warning:
      return kDecisionFailedColour;
    case Ng:
    case Error:
      return kDecisionNgColour;
    case NotRun:
    case Measured:
    case Ok:
    case NotEvaluated:
      break;
  }
  // A status value that no case names also ends here, in the ok colour.
  return kDecisionOkColour;
}

std::uint64_t draw_auto_measurement_geometry(ReportImage& image, const model::AutoMeasurementToolResult& tool) {
  const RgbColour colour = auto_measurement_status_colour(tool.status);
  return std::visit(
      [&](const auto& geometry) -> std::uint64_t {
        using G = std::decay_t<decltype(geometry)>;
        if constexpr (std::is_same_v<G, Geometry::Rectangle>) {
          return draw_rectangle(image, geometry, colour);
        } else if constexpr (std::is_same_v<G, Geometry::Circle>) {
          return draw_circle_outline(image, round_pixel_coordinate(geometry.center_x),
                                     round_pixel_coordinate(geometry.center_y),
                                     round_pixel_coordinate(geometry.radius_pixels), colour, kGeometryThickness);
        } else if constexpr (std::is_same_v<G, Geometry::EdgePair>) {
          return draw_edge_pair(image, geometry, colour);
        } else {
          // Takes whatever alternative the branches above do not name, so a new geometry type
          // would compile and draw nothing until it gets its own branch.
          return 0;
        }
      },
      tool.geometry.value);
}

}  // namespace kestrum::domain
