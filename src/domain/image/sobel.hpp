// The 3 × 3 Sobel gradients at one pixel, exact in integers and returned as 64-bit floats
// (−1020 … 1020): `sobel_x` is positive where the plane brightens to the right, `sobel_y` where
// it brightens downwards. Neighbours outside the plane are mirrored; planes narrower or lower
// than 2 pixels give 0. (x, y) must lie inside the plane. No allocation: tools sample along lines.
#pragma once

#include <cstdint>
#include <span>

namespace kestrum::domain {

double sobel_x(std::span<const std::uint8_t> plane, std::uint32_t width, std::uint32_t height, std::uint32_t x,
               std::uint32_t y);
double sobel_y(std::span<const std::uint8_t> plane, std::uint32_t width, std::uint32_t height, std::uint32_t x,
               std::uint32_t y);

}  // namespace kestrum::domain
