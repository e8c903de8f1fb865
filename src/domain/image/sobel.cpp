// Per-pixel Sobel; at the outermost pixels the mirrored neighbours coincide, so the gradient
// across the border is 0 there.
#include "domain/image/sobel.hpp"

#include "domain/image/mirror_index.hpp"

namespace kestrum::domain {
namespace {

// The row members are already multiplied by the width, so a row member plus a column member
// indexes the plane directly.
struct Neighbourhood {
  std::size_t left, centre, right;  // columns
  std::size_t top, middle, bottom;  // row offsets
};

Neighbourhood neighbourhood(std::uint32_t width, std::uint32_t height, std::uint32_t x, std::uint32_t y) {
  const std::size_t w = width;
  // Coordinates are widened to signed 64 bits so that x = 0 yields −1 for mirroring. There left
  // and right both become column 1.
  return {static_cast<std::size_t>(mirror_index(std::int64_t{x} - 1, width)), x,
          static_cast<std::size_t>(mirror_index(std::int64_t{x} + 1, width)),
          w * static_cast<std::size_t>(mirror_index(std::int64_t{y} - 1, height)), w * y,
          w * static_cast<std::size_t>(mirror_index(std::int64_t{y} + 1, height))};
}

}  // namespace

double sobel_x(std::span<const std::uint8_t> plane, std::uint32_t width, std::uint32_t height, std::uint32_t x,
               std::uint32_t y) {
  // Without this a plane one pixel wide would still give a vertical gradient in sobel_y; both
  // functions return 0 for such planes instead.
  if (width < 2 || height < 2) {
    return 0.0;
  }
  const Neighbourhood n = neighbourhood(width, height, x, y);
  const std::uint8_t* p = plane.data();
  // The sums are formed in int, so the difference can be negative: columns of 10 on the left and
  // 30 on the right give 120 − 40 = 80.
  const int right = p[n.top + n.right] + 2 * p[n.middle + n.right] + p[n.bottom + n.right];
  const int left = p[n.top + n.left] + 2 * p[n.middle + n.left] + p[n.bottom + n.left];
  return static_cast<double>(right - left);
}

double sobel_y(std::span<const std::uint8_t> plane, std::uint32_t width, std::uint32_t height, std::uint32_t x,
               std::uint32_t y) {
  if (width < 2 || height < 2) {
    return 0.0;
  }
  const Neighbourhood n = neighbourhood(width, height, x, y);
  const std::uint8_t* p = plane.data();
  // Rows take the place of columns here: 0 above and 255 below give 1020, the largest result.
  const int down = p[n.bottom + n.left] + 2 * p[n.bottom + n.centre] + p[n.bottom + n.right];
  const int up = p[n.top + n.left] + 2 * p[n.top + n.centre] + p[n.top + n.right];
  return static_cast<double>(down - up);
}

}  // namespace kestrum::domain
