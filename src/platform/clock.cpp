// The system clock of the clock port.
#include "platform/clock.hpp"

namespace kestrum::platform {

std::uint64_t wall_clock_ms_of(std::chrono::system_clock::time_point moment) {
  const auto since_epoch = moment.time_since_epoch();
  if (since_epoch.count() < 0) return 0;
  // A signed 64-bit count of system-clock ticks, in milliseconds, always fits the unsigned result.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

std::uint64_t SystemClock::wall_clock_ms() const { return wall_clock_ms_of(std::chrono::system_clock::now()); }

std::chrono::steady_clock::time_point SystemClock::steady_now() const { return std::chrono::steady_clock::now(); }

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace kestrum::platform
