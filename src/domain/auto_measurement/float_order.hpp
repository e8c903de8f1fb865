// Small rules shared by every automatic measurement stage: unit texts, saturating counts and
// the total order of 64-bit floats used wherever a stage sorts or picks a best candidate.
// Refuses nothing; every helper is total.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <limits>
#include <string_view>

#include "base/ascii_case.hpp"

namespace kestrum::domain::auto_measurement {

inline constexpr double kMachineEpsilon = std::numeric_limits<double>::epsilon();
inline constexpr double kDegreesPerRadian = 57.29577951308232;

// IEEE total order: -0 sorts before +0 and NaN sorts last, so sorting never breaks on odd input.
inline bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

// A key whose integer order is the total order of the double; the inverse is
// double_of_total_order_key.
inline std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

inline double double_of_total_order_key(std::int64_t key) {
  return std::bit_cast<double>(key ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(key >> 63) >> 1));
}

// "px" in any letter case means pixels; every other unit text, the empty one too, millimetres.
inline bool is_pixel_unit(std::string_view unit) { return base::equals_ignoring_ascii_case(unit, "px"); }
inline bool is_millimetre_unit(std::string_view unit) { return base::equals_ignoring_ascii_case(unit, "mm"); }

inline std::uint32_t saturate_u32(std::uint64_t count) {
  return count > 0xffffffffULL ? 0xffffffffU : static_cast<std::uint32_t>(count);
}

inline std::uint32_t saturating_add_u32(std::uint32_t a, std::uint32_t b) {
  return saturate_u32(static_cast<std::uint64_t>(a) + b);
}

}  // namespace kestrum::domain::auto_measurement
