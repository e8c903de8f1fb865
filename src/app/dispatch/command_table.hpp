// The 56 command names of the system with their kind (quick: runs on the event-loop thread;
// task: runs on the runtime), whether they hold the asynchronous command lock, and the
// task-failure code and message prefix of their work units. Names match byte for byte.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kestrum::app {

enum class CommandKind { quick, task };

struct TaskFailure {
  std::string_view code;
  std::string_view prefix;
  bool recoverable = false;
};

struct CommandInfo {
  std::string_view name;
  CommandKind kind = CommandKind::task;
  bool takes_command_lock = false;
  std::optional<TaskFailure> task_failure;
};

std::span<const CommandInfo> command_table();

// The entry of `name`, or none for a name that is not a command (other case, a trailing
// blank, a prefix: all unknown).
const CommandInfo* find_command(std::string_view name);

}  // namespace kestrum::app
