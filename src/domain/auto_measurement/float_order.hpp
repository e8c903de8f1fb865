// The total order of 64-bit floats used wherever an automatic measurement stage sorts or picks
// a best candidate, and the machine epsilon its tolerances scale. Refuses nothing; every
// helper is total.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <limits>

namespace kestrum::domain::auto_measurement {

inline constexpr double kMachineEpsilon = std::numeric_limits<double>::epsilon();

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

}  // namespace kestrum::domain::auto_measurement
