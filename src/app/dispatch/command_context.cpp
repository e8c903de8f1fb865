// The shared steps of every handler: argument errors, the command error's JSON form, the
// task-failure error of a work unit that did not come to an end.
#include "app/dispatch/command_context.hpp"

#include "app/dispatch/json_text.hpp"
#include "json/write.hpp"

namespace kestrum::app {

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

model::CommandError CommandContext::task_failure(const std::string& description) const {
  const TaskFailure failure = info_.task_failure.value_or(
      TaskFailure{"command_task_failed", "The command task stopped unexpectedly: "});
  return model::CommandError{std::string(failure.code), std::string(failure.prefix) + description,
                             failure.recoverable};
}

}  // namespace kestrum::app
