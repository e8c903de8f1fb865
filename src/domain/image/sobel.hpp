// The 3 × 3 Sobel gradients at one pixel, exact in integers and returned as 64-bit floats
// (−1020 … 1020): `sobel_x` is positive where the plane brightens to the right, `sobel_y` where
// it brightens downwards. Neighbours outside the plane are mirrored, so at the outermost pixels
// the two neighbours across the border coincide and that gradient is 0; planes narrower or lower
// than 2 pixels give 0. (x, y) must lie inside the plane.
//
// Inline and allocation-free: the measurement tools sample gradients pixel by pixel along lines.
#pragma once

#include <cstdint>
#include <span>

#include "domain/image/mirror_index.hpp"

namespace kestrum::domain {

namespace sobel_detail {

struct Neighbourhood {
  std::size_t left, centre, right;  // columns
  std::size_t top, middle, bottom;  // row offsets
};

inline std::size_t neighbour(std::uint32_t i, int step, std::uint32_t length) {
  const std::int64_t j = std::int64_t{i} + step;
  if (j >= 0 && j < std::int64_t{length}) {
    return static_cast<std::size_t>(j);
  }
  return static_cast<std::size_t>(mirror_index(j, length));
}

inline Neighbourhood neighbourhood(std::uint32_t width, std::uint32_t height, std::uint32_t x, std::uint32_t y) {
  const std::size_t w = width;
  return {neighbour(x, -1, width), x, neighbour(x, 1, width), w * neighbour(y, -1, height), w * y,
          w * neighbour(y, 1, height)};
}

}  // namespace sobel_detail

inline double sobel_x(std::span<const std::uint8_t> plane, std::uint32_t width, std::uint32_t height,
                      std::uint32_t x, std::uint32_t y) {
  if (width < 2 || height < 2) {
    return 0.0;
  }
  const auto n = sobel_detail::neighbourhood(width, height, x, y);
  const std::uint8_t* p = plane.data();
  const int right = p[n.top + n.right] + 2 * p[n.middle + n.right] + p[n.bottom + n.right];
  const int left = p[n.top + n.left] + 2 * p[n.middle + n.left] + p[n.bottom + n.left];
  return static_cast<double>(right - left);
}

inline double sobel_y(std::span<const std::uint8_t> plane, std::uint32_t width, std::uint32_t height,
                      std::uint32_t x, std::uint32_t y) {
  if (width < 2 || height < 2) {
    return 0.0;
  }
  const auto n = sobel_detail::neighbourhood(width, height, x, y);
  const std::uint8_t* p = plane.data();
  const int down = p[n.bottom + n.left] + 2 * p[n.bottom + n.centre] + p[n.bottom + n.right];
  const int up = p[n.top + n.left] + 2 * p[n.top + n.centre] + p[n.top + n.right];
  return static_cast<double>(down - up);
}

}  // namespace kestrum::domain
