// Rounding of a float filter result to a grey byte: nearest integer with ties to even, then
// clamped to 0 … 255. Inputs are non-negative and far below 2^51.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kestrum::domain {

// Adding and removing 2^52 rounds to an integer in the default rounding mode (ties to even)
// without a library call per pixel.
inline std::uint8_t round_to_byte_ties_even(double value) {
  constexpr double kMagic = 4503599627370496.0;
  const double rounded = (value + kMagic) - kMagic;
  return static_cast<std::uint8_t>(std::clamp(rounded, 0.0, 255.0));
}

}  // namespace kestrum::domain
