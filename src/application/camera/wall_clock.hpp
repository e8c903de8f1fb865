// Wall-clock time in milliseconds since the Unix epoch as capture times carry it: 0 before
// the epoch, saturating at the largest unsigned 64-bit value.
#pragma once

#include <chrono>
#include <cstdint>

namespace kestrum::application {

inline std::uint64_t wall_clock_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

}  // namespace kestrum::application
