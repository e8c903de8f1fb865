// The test switches of the command layer, read from the environment: with
// KESTRUM_FAULT_WORK_UNIT naming a command, every work unit of that command fails as if it had
// crashed, so scripted tests see its task-failure answer. (KESTRUM_LATCH_WORK_UNIT, the other
// switch, is read by the work-unit latch.) Unset, nothing changes.
#pragma once

#include "app/dispatch/command_runtime.hpp"

namespace kestrum::app {

// Called once by the program after it made its runtime.
void apply_fault_switches(CommandRuntime& runtime);

}  // namespace kestrum::app
