// Vertices are computed only for the segments whose sector can reach the image: a radius of
// 10^8 pixels would otherwise cost 8·10^8 trigonometric calls for a frame that shows a few
// thousand of them. A segment lies within its sector's bounding box (give or take the
// rounding of its ends), so skipping the sectors whose box misses the image grown by the
// brush radius skips nothing that would paint; the runs are halved until they miss or are
// short. The count and the vertex numbers are 64-bit: 8·r overflows 32 bits from
// r = 2^28 on, and a count that wrapped or fell back to 48 would join vertices millions of
// pixels apart with straight lines across the picture.
#include "domain/drawing/draw_circle_outline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "domain/drawing/draw_thick_line.hpp"
#include "domain/drawing/pixel_coordinate.hpp"

namespace kestrum::domain {
namespace {

std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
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

struct Vertex {
  std::int32_t x;
  std::int32_t y;
};

struct CircleDrawing {
  ReportImage& image;
  std::int32_t cx, cy, r;
  RgbColour colour;
  std::uint32_t thickness;
  std::uint64_t n;
  std::uint64_t work = 0;

  static constexpr std::uint64_t kShortRun = 32;

  double angle(std::uint64_t k) const {
    return 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
  }

  Vertex vertex(std::uint64_t k) const {
    const double a = angle(k);
    return {saturating_add(cx, round_pixel_coordinate(static_cast<double>(r) * std::cos(a))),
            saturating_add(cy, round_pixel_coordinate(static_cast<double>(r) * std::sin(a)))};
  }

  // Segments first+1 … last, halving the run until it is short or misses the image.
  void draw(std::uint64_t first, std::uint64_t last) {
    ++work;
    const double reach = static_cast<double>(thickness < 1 ? 0 : (thickness - 1) / 2);
    if (!sector_may_reach(image, cx, cy, r, angle(first), angle(last), reach)) return;
    if (last - first > kShortRun) {
      const std::uint64_t middle = first + (last - first) / 2;
      draw(first, middle);
      draw(middle, last);
      return;
    }
    Vertex previous = vertex(first);
    for (std::uint64_t k = first + 1; k <= last; ++k) {
      const Vertex next = vertex(k);
      work += 1 + draw_thick_line(image, previous.x, previous.y, next.x, next.y, colour, thickness);
      previous = next;
    }
  }
};

}  // namespace

std::uint64_t circle_segment_count(std::int32_t radius) {
  return std::max<std::uint64_t>(48, radius < 0 ? 0 : std::uint64_t{static_cast<std::uint32_t>(radius)} * 8);
}

std::uint64_t draw_circle_outline(ReportImage& image, std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                  RgbColour colour, std::uint32_t thickness) {
  if (radius < 1) return 0;
  CircleDrawing drawing{image, cx, cy, radius, colour, thickness, circle_segment_count(radius)};
  // Quarter turns first: the sector test reasons about arcs shorter than that.
  for (std::uint64_t q = 0; q < 4; ++q) drawing.draw(drawing.n * q / 4, drawing.n * (q + 1) / 4);
  return drawing.work;
}

}  // namespace kestrum::domain
