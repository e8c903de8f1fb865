// The environment switch of injected work-unit failures.
#include "app/dispatch/fault_switches.hpp"

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::app {

void apply_fault_switches(CommandRuntime& runtime) {
  if (const char* fault = std::getenv("KESTRUM_FAULT_WORK_UNIT"); fault != nullptr) {
    runtime.inject_work_unit_fault(fault);
  }
}

AppPorts switched_app_ports() {
  const char* at = std::getenv("KESTRUM_KILL_AT_FILE_CALL");
  if (at == nullptr || *at == '\0') return default_app_ports();
  const int nth = std::atoi(at);
  if (nth <= 0) return default_app_ports();
  // Never destroyed: the port is used until the process ends (or kills itself).
  static auto* posix = new platform::PosixFileSystem();
  static auto* killing = new platform::FaultInjectingFileSystem(*posix);
  killing->stop_at(std::nullopt, nth);
  killing->set_on_stop([] { std::raise(SIGKILL); });
  return AppPorts{platform::DurablePorts{*killing, platform::random_uuid_source()}, platform::system_clock()};
}

}  // namespace kestrum::app
