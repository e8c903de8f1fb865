// Counts of automatic measurement (edge points, bands, runs) as 32-bit numbers that stop at
// their largest value instead of wrapping. Refuses nothing.
#pragma once

#include <cstdint>

namespace kestrum::domain::auto_measurement {

inline std::uint32_t saturate_u32(std::uint64_t count) {
  return count > 0xffffffffULL ? 0xffffffffU : static_cast<std::uint32_t>(count);
}

inline std::uint32_t saturating_add_u32(std::uint32_t a, std::uint32_t b) {
  return saturate_u32(static_cast<std::uint64_t>(a) + b);
}

}  // namespace kestrum::domain::auto_measurement
