// Drawing coordinates from the engine's floating-point geometry: rounded to the nearest whole
// pixel (halves away from zero) and held at the ends of the drawing's range rather than
// wrapped, NaN as 0, so that a far-off or broken shape can never land on the wrong side of
// the image.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrum::domain {

// Into the signed 32-bit range of the line drawing.
inline std::int32_t round_pixel_coordinate(double value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded <= static_cast<double>(kMin)) return kMin;
  if (rounded >= static_cast<double>(kMax)) return kMax;
  return static_cast<std::int32_t>(rounded);
}

// Into 0 .. 4294967295, for rectangle positions and sizes.
inline std::uint32_t round_pixel_extent(double value) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded <= 0.0) return 0;
  if (rounded >= static_cast<double>(kMax)) return kMax;
  return static_cast<std::uint32_t>(rounded);
}

}  // namespace kestrum::domain
