// The test switches of the command layer, read from the environment: with
// KESTRUM_FAULT_WORK_UNIT naming a command, every work unit of that command fails as if it had
// crashed, so scripted tests see its task-failure answer. (KESTRUM_LATCH_WORK_UNIT, the other
// switch, is read by the work-unit latch.) With KESTRUM_KILL_AT_FILE_CALL=N the process kills
// itself (SIGKILL) at its Nth call through the file-system port, so a crash test can stop it
// at any durable step. Unset, nothing changes.
#pragma once

#include "app/dispatch/command_runtime.hpp"
#include "app/state.hpp"

namespace kestrum::app {

// Called once by the program after it made its runtime.
void apply_fault_switches(CommandRuntime& runtime);

// The ports the program starts with: the defaults, or those of the kill switch. They live
// until the process ends.
AppPorts switched_app_ports();

}  // namespace kestrum::app
