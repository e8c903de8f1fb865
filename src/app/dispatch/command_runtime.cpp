// Pools of the task runtime; a task that throws is contained here and never ends the process.
#include "app/dispatch/command_runtime.hpp"

namespace kestrum::app {

CommandRuntime::CommandRuntime(std::size_t task_threads, std::size_t blocking_threads)
    : tasks_(task_threads), blocking_(blocking_threads) {}

CommandRuntime::~CommandRuntime() {
  tasks_.join();
  blocking_.join();
}

void CommandRuntime::spawn(std::move_only_function<asio::awaitable<void>()> task, TaskOn on) {
  asio::co_spawn(
      on == TaskOn::blocking_pool ? blocking_.get_executor() : tasks_.get_executor(),
      [task = std::move(task)]() mutable -> asio::awaitable<void> {
        try {
          co_await task();
        } catch (...) {
        }
      },
      asio::detached);
}

void CommandRuntime::inject_work_unit_fault(std::string command) {
  std::lock_guard guard(fault_mutex_);
  fault_command_ = std::move(command);
}

bool CommandRuntime::has_fault(std::string_view unit) const {
  std::lock_guard guard(fault_mutex_);
  if (fault_command_.empty()) return false;
  // A command name faults all its units; "command:stage" only that stage's.
  const std::string_view command = unit.substr(0, unit.find(':'));
  return fault_command_ == command || fault_command_ == unit;
}

}  // namespace kestrum::app
