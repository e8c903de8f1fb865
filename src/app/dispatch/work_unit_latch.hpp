// A test facility of the frame commands: with KESTRUM_LATCH_WORK_UNIT naming a command, that
// command's work units wait (at most 10 s) until the frame source changes after they took
// their frame, so a scripted test can change a camera control during the work at a known
// point; a held unit says so on standard error. Unset, it costs one look-up of the variable.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/frame_source/preview_source.hpp"
#include "platform/clock.hpp"

namespace kestrum::app {

// The 10 s are measured on the steady clock of `clock`.
// `command` is the unit's name: the command's, or "command:stage" (work_unit_name).
void hold_work_unit_until_source_changes(std::string_view command, const PreviewState& state,
                                         std::uint64_t generation,
                                         const platform::Clock& clock = platform::system_clock());

// How many units have begun to hold: an in-process test waits for it to grow before it changes
// the source, as a script waits for the line on standard error.
std::uint64_t work_units_held();

}  // namespace kestrum::app
