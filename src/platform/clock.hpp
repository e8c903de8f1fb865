// The clock port: wall-clock milliseconds since the Unix epoch as records carry them (0
// before the epoch), and the monotonic clock that every deadline and pacing wait uses.
// Production code takes the system clock; tests set the wall time with a fixed clock.
//
//   const platform::Clock& clock = platform::system_clock();   // production
//   platform::FixedClock clock(1'700'000'000'000);             // tests: a known capture time
//   const auto deadline = clock.steady_now() + limit;
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kestrum::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since 1970-01-01T00:00:00Z; 0 for any moment before it.
  virtual std::uint64_t wall_clock_ms() const = 0;
  virtual std::chrono::steady_clock::time_point steady_now() const = 0;
};

// The system's realtime and monotonic clocks. Safe to share between threads.
class SystemClock final : public Clock {
 public:
  std::uint64_t wall_clock_ms() const override;
  std::chrono::steady_clock::time_point steady_now() const override;
};

// A settable wall time; its steady clock is the real one, so a deadline computed against it
// still passes and no wait on it hangs. Safe to share between threads.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::uint64_t wall_clock_ms = 0) : wall_clock_ms_(wall_clock_ms) {}
  std::uint64_t wall_clock_ms() const override { return wall_clock_ms_.load(); }
  std::chrono::steady_clock::time_point steady_now() const override { return std::chrono::steady_clock::now(); }
  void set_wall_clock_ms(std::uint64_t value) { wall_clock_ms_.store(value); }

 private:
  std::atomic<std::uint64_t> wall_clock_ms_;
};

// A point of the system clock as wall-clock milliseconds: 0 before the epoch, truncated
// towards the epoch otherwise.
std::uint64_t wall_clock_ms_of(std::chrono::system_clock::time_point moment);

// The process-wide system clock; lives until the process ends, so threads that outlive their
// owner may keep reading it.
const Clock& system_clock();

}  // namespace kestrum::platform
