// The clock port: wall-clock milliseconds as records carry them, and a fixed test clock whose
// steady clock still moves, so a deadline computed against it passes.
#include "platform/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kestrum::platform {
namespace {

using SystemTime = std::chrono::system_clock;

TEST(Clock, WallClockMillisecondsAreZeroBeforeTheEpochAndTruncatedAfter) {
  struct Case {
    SystemTime::duration since_epoch;
    std::uint64_t ms;
  };
  const Case cases[] = {
      {SystemTime::duration::zero(), 0},
      {-std::chrono::milliseconds(1), 0},
      {SystemTime::duration::min(), 0},
      {std::chrono::microseconds(1999), 1},
      {std::chrono::milliseconds(1'700'000'000'123), 1'700'000'000'123},
      {SystemTime::duration::max(),
       static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(SystemTime::duration::max()).count())},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wall_clock_ms_of(SystemTime::time_point(c.since_epoch)), c.ms) << c.since_epoch.count();
  }
}

TEST(Clock, TheSystemClockReadsTheSystemTime) {
  const std::uint64_t before = wall_clock_ms_of(SystemTime::now());
  const std::uint64_t read = system_clock().wall_clock_ms();
  const std::uint64_t after = wall_clock_ms_of(SystemTime::now());
  EXPECT_LE(before, read);
  EXPECT_LE(read, after);
}

TEST(FixedClock, AnswersTheWallTimeItWasSet) {
  FixedClock clock(1'700'000'000'000);
  EXPECT_EQ(clock.wall_clock_ms(), 1'700'000'000'000u);
  clock.set_wall_clock_ms(0);
  EXPECT_EQ(clock.wall_clock_ms(), 0u);
}

TEST(FixedClock, ADeadlineWaitAgainstItEnds) {
  FixedClock clock(42);
  const Clock& port = clock;
  const auto limit = std::chrono::milliseconds(20);
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = port.steady_now() + limit;
  int polls = 0;
  // Bounded by a count as well, so a frozen steady clock fails instead of hanging the test.
  while (port.steady_now() < deadline && polls < 10'000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++polls;
  }
  EXPECT_GE(port.steady_now(), deadline);
  EXPECT_GE(std::chrono::steady_clock::now() - started, limit);
  EXPECT_EQ(port.wall_clock_ms(), 42u);
}

}  // namespace
}  // namespace kestrum::platform
