// Bresenham's all-octant walk, painted row by row instead of point by point. Walking from
// (x0, y0) with err = dx − dy, the error after u steps in x and v in y is dx·(v + 1) −
// dy·(u + 1); so along an x-major line the point at u has v = ⌊(2·dy·u + dx) / (2·dx)⌋, and
// along a y-major one the point at v has u = ⌊(2·dx·v + dy) / (2·dy)⌋: exactly the points of the
// full walk, found without walking to them. The brushes reaching one image row come from a run
// of consecutive walk points whose x moves by at most one per step, so together they cover one
// interval of that row: each row costs its interval, whatever the radius or the ends.
// Products of two 33-bit differences are taken in 128 bits.
#include "domain/drawing/draw_thick_line.hpp"

#include <algorithm>
#include <cstddef>

namespace kestrum::domain {
namespace {

using Wide = __int128;

Wide floor_div(Wide a, Wide b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
Wide ceil_div(Wide a, Wide b) {  // b > 0
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

void fill_row(ReportImage& image, std::int64_t y, std::int64_t first, std::int64_t last, RgbColour colour) {
  std::uint8_t* row = image.bytes.data() + static_cast<std::size_t>(y) * image.width * 3;
  for (std::int64_t x = first; x <= last; ++x) {
    std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 3;
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
  }
}

}  // namespace

std::uint64_t draw_thick_line(ReportImage& image, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                              RgbColour colour, std::uint32_t thickness) {
  // An image whose buffer does not hold its pixels is not drawn on: no write may leave it.
  if (image.bytes.size() != static_cast<std::size_t>(image.width) * image.height * 3) return 0;
  if (image.width == 0 || image.height == 0) return 0;
  const std::int64_t radius = thickness == 0 ? 0 : (static_cast<std::int64_t>(thickness) - 1) / 2;
  const std::int64_t dx = x1 >= x0 ? std::int64_t{x1} - x0 : std::int64_t{x0} - x1;
  const std::int64_t dy = y1 >= y0 ? std::int64_t{y1} - y0 : std::int64_t{y0} - y1;
  const std::int64_t sx = x0 < x1 ? 1 : -1;
  const std::int64_t sy = y0 < y1 ? 1 : -1;
  const bool x_major = dx >= dy;
  const std::int64_t width = image.width;

  // Only the rows the line's brushes can reach.
  const std::int64_t top = std::max<std::int64_t>(std::min<std::int64_t>(y0, y1) - radius, 0);
  const std::int64_t bottom =
      std::min<std::int64_t>(std::max<std::int64_t>(y0, y1) + radius, static_cast<std::int64_t>(image.height) - 1);
  std::uint64_t work = 0;
  for (std::int64_t row = top; row <= bottom; ++row) {
    ++work;
    // The walk points whose brush reaches this row: v (steps taken in y) within a window.
    std::int64_t v_low = sy > 0 ? row - radius - y0 : y0 - row - radius;
    std::int64_t v_high = v_low + 2 * radius;
    v_low = std::max<std::int64_t>(v_low, 0);
    v_high = std::min(v_high, dy);
    if (v_low > v_high) continue;
    // The first and last u (steps taken in x) of that run.
    Wide u_first = 0;
    Wide u_last = 0;
    if (!x_major) {
      u_first = floor_div(Wide{2} * dx * v_low + dy, Wide{2} * dy);
      u_last = floor_div(Wide{2} * dx * v_high + dy, Wide{2} * dy);
    } else if (dy == 0) {
      u_first = 0;
      u_last = dx;
    } else {
      u_first = std::max<Wide>(0, ceil_div(Wide{2} * dx * v_low - dx, Wide{2} * dy));
      u_last = std::min<Wide>(dx, ceil_div(Wide{2} * dx * (v_high + 1) - dx, Wide{2} * dy) - 1);
      if (u_first > u_last) continue;
    }
    const Wide a = Wide{x0} + sx * u_first;
    const Wide b = Wide{x0} + sx * u_last;
    const Wide first = std::max<Wide>(std::min(a, b) - radius, 0);
    const Wide last = std::min<Wide>(std::max(a, b) + radius, width - 1);
    if (first > last) continue;
    fill_row(image, row, static_cast<std::int64_t>(first), static_cast<std::int64_t>(last), colour);
    work += static_cast<std::uint64_t>(last - first + 1);
  }
  return work;
}

}  // namespace kestrum::domain
