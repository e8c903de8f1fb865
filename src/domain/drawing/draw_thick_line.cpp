// Bresenham's all-octant integer line with a square brush at every point. Differences are
// taken in 64 bits: two 32-bit coordinates at opposite ends of their range do not overflow.
#include "domain/drawing/draw_thick_line.hpp"

#include <cstddef>

namespace kestrum::domain {
namespace {

void paint_brush(ReportImage& image, std::int64_t cx, std::int64_t cy, std::int64_t radius, RgbColour colour) {
  for (std::int64_t oy = -radius; oy <= radius; ++oy) {
    const std::int64_t y = cy + oy;
    if (y < 0 || y >= static_cast<std::int64_t>(image.height)) continue;
    for (std::int64_t ox = -radius; ox <= radius; ++ox) {
      const std::int64_t x = cx + ox;
      if (x < 0 || x >= static_cast<std::int64_t>(image.width)) continue;
      const std::size_t at = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3;
      image.bytes[at] = colour.r;
      image.bytes[at + 1] = colour.g;
      image.bytes[at + 2] = colour.b;
    }
  }
}

}  // namespace

void draw_thick_line(ReportImage& image, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     RgbColour colour, std::uint32_t thickness) {
  // An image whose buffer does not hold its pixels is not drawn on: no write may leave it.
  if (image.bytes.size() != static_cast<std::size_t>(image.width) * image.height * 3) return;
  const std::int64_t radius = thickness == 0 ? 0 : (static_cast<std::int64_t>(thickness) - 1) / 2;
  std::int64_t x = x0;
  std::int64_t y = y0;
  const std::int64_t dx = x1 >= x0 ? std::int64_t{x1} - x0 : std::int64_t{x0} - x1;
  const std::int64_t dy = y1 >= y0 ? std::int64_t{y1} - y0 : std::int64_t{y0} - y1;
  const std::int64_t sx = x0 < x1 ? 1 : -1;
  const std::int64_t sy = y0 < y1 ? 1 : -1;
  std::int64_t error = dx - dy;
  for (;;) {
    paint_brush(image, x, y, radius, colour);
    if (x == x1 && y == y1) break;
    const std::int64_t twice = 2 * error;
    if (twice >= -dy) {
      error -= dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

}  // namespace kestrum::domain
