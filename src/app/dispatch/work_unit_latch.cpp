// The work-unit latch of the scripted tests (see work_unit_latch.hpp).
#include "app/dispatch/work_unit_latch.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace kestrum::app {
namespace {

constexpr auto kLatchLimit = std::chrono::seconds(10);
constexpr auto kLatchPoll = std::chrono::milliseconds(5);

// Read at every unit, not once, so that the tests of one process can hold a different stage
// each; set only while no unit runs.
std::string latched_command() {
  const char* value = std::getenv("KESTRUM_LATCH_WORK_UNIT");
  return std::string(value == nullptr ? "" : value);
}

std::atomic<std::uint64_t> held_units{0};

}  // namespace

void hold_work_unit_until_source_changes(std::string_view command, const PreviewState& state,
                                         std::uint64_t generation, const platform::Clock& clock) {
  const std::string latched = latched_command();
  // A command name holds all its units; "command:stage" only that stage's.
  if (latched.empty() || (latched != command && latched != command.substr(0, command.find(':')))) return;
  // The script waits for this line before it changes the source.
  std::fprintf(stderr, "work unit of %s holds for a frame source change\n", latched.c_str());
  std::fflush(stderr);
  held_units.fetch_add(1);
  const auto deadline = clock.steady_now() + kLatchLimit;
  while (state.generation() == generation && clock.steady_now() < deadline) {
    std::this_thread::sleep_for(kLatchPoll);
  }
}

std::uint64_t work_units_held() { return held_units.load(); }

}  // namespace kestrum::app
