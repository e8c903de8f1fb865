// The argument and body errors' texts and the lookup of a row's task failure.
#include "app/dispatch/command_row.hpp"

#include <stdexcept>

#include "app/dispatch/json_text.hpp"

namespace kestrum::app {

const TaskFailure* CommandRow::task_failure(std::string_view stage) const {
  for (const TaskFailure& failure : task_failures) {
    // The first exact match wins, so an empty `stage` finds only an entry that names no stage. On
    // null, CommandContext::task_failure uses its generic failure.
    if (failure.stage == stage) return &failure;
  }
  return nullptr;
}

CommandRow on_blocking_pool(CommandRow row) {
  // A quick row, or one declared with CommandLock::held, throws before `task_on` changes.
  if (row.kind != CommandKind::task || row.takes_command_lock) {
    throw std::logic_error("only a task that takes no lock runs on the blocking pool: " + std::string(row.name));
  }
  row.task_on = TaskOn::blocking_pool;
  return row;
}

CommandAnswer argument_error_answer(const std::string& text) {
  return CommandAnswer{CommandAnswer::Kind::error, quote_json(text)};
}

CommandAnswer invalid_body_answer(std::string_view command, const json::ReadError& error) {
  // For `load_recipe` this gives one JSON string: "invalid request body for command `load_recipe`:
  // " and then the parser's text.
  return CommandAnswer{CommandAnswer::Kind::error, quote_json("invalid request body for command `" +
                                                              std::string(command) + "`: " + error.display())};
}

}  // namespace kestrum::app
