// The shared steps of every handler: the command error's JSON form and the task-failure error
// of a work unit that did not come to an end.
#include "app/dispatch/command_context.hpp"

#include "app/dispatch/command_row.hpp"
#include "json/write.hpp"

namespace kestrum::app {

std::string work_unit_name(std::string_view command, std::string_view stage) {
  if (stage.empty()) return std::string(command);
  return std::string(command) + ":" + std::string(stage);
}

std::string command_error_json(const model::CommandError& error) {
  std::string text;
  text.reserve(128);
  json::BufferOutput out(text);
  json::CompactWriter writer(out);
  writer.begin_object();
  writer.key("code");
  writer.write_string(error.code);
  writer.value_done();
  writer.key("message");
  writer.write_string(error.message);
  writer.value_done();
  writer.key("recoverable");
  writer.write_bool(error.recoverable);
  writer.value_done();
  writer.end_object();
  return text;
}

CommandAnswer error_answer(const model::CommandError& error) {
  return CommandAnswer{CommandAnswer::Kind::error, command_error_json(error)};
}

std::string_view CommandContext::command() const { return row_.name; }

model::CommandError CommandContext::task_failure(const std::string& description, std::string_view stage) const {
  // Commands without a failure of their own (the workflow acknowledgements run no work unit).
  static constexpr TaskFailure kGeneric{"command_task_failed", "The command task stopped unexpectedly: "};
  const TaskFailure* found = row_.task_failure(stage);
  const TaskFailure& failure = found != nullptr ? *found : kGeneric;
  return model::CommandError{std::string(failure.code), std::string(failure.prefix) + description,
                             failure.recoverable};
}

}  // namespace kestrum::app
