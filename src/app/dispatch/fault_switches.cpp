// The environment switch of injected work-unit failures.
#include "app/dispatch/fault_switches.hpp"

#include <cstdlib>

namespace kestrum::app {

void apply_fault_switches(CommandRuntime& runtime) {
  if (const char* fault = std::getenv("KESTRUM_FAULT_WORK_UNIT"); fault != nullptr) {
    runtime.inject_work_unit_fault(fault);
  }
}

}  // namespace kestrum::app
