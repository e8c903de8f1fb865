// The two grey conversions of the engine. `rgb_to_grey`, (77 R + 150 G + 29 B) >> 8, serves the
// measurement tools and the brightness rule; `rgb_to_luma`, (4899 R + 9617 G + 1868 B + 8192) >> 14,
// serves reference inspection only. Planes of one are never compared with planes of the other.
// A trailing incomplete pixel is ignored; the result has ⌊length / 3⌋ bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::domain {

std::vector<std::uint8_t> rgb_to_grey(std::span<const std::uint8_t> rgb);
std::vector<std::uint8_t> rgb_to_luma(std::span<const std::uint8_t> rgb);

inline std::uint8_t grey_of_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint8_t>((77u * r + 150u * g + 29u * b) >> 8);
}

inline std::uint8_t luma_of_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint8_t>((4899u * r + 9617u * g + 1868u * b + 8192u) >> 14);
}

}  // namespace kestrum::domain
