// The work-unit latch of the scripted tests (see work_unit_latch.hpp).
#include "app/dispatch/work_unit_latch.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace kestrum::app {
namespace {

constexpr auto kLatchLimit = std::chrono::seconds(10);
constexpr auto kLatchPoll = std::chrono::milliseconds(5);

const std::string& latched_command() {
  static const std::string name = [] {
    const char* value = std::getenv("KESTRUM_LATCH_WORK_UNIT");
    return std::string(value == nullptr ? "" : value);
  }();
  return name;
}

}  // namespace

void hold_work_unit_until_source_changes(std::string_view command, const PreviewState& state,
                                         std::uint64_t generation, const platform::Clock& clock) {
  const std::string& latched = latched_command();
  // A command name holds all its units; "command:stage" only that stage's.
  if (latched.empty() || (latched != command && latched != command.substr(0, command.find(':')))) return;
  // The script waits for this line before it changes the source.
  std::fprintf(stderr, "work unit of %s holds for a frame source change\n", latched.c_str());
  std::fflush(stderr);
  const auto deadline = clock.steady_now() + kLatchLimit;
  while (state.generation() == generation && clock.steady_now() < deadline) {
    std::this_thread::sleep_for(kLatchPoll);
  }
}

}  // namespace kestrum::app
