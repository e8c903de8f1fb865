// The shared steps of every handler: argument errors, the command error's JSON form, the
// task-failure error of a work unit that did not come to an end.
#include "app/command_context.hpp"

#include "app/json_text.hpp"
#include "json/write.hpp"

namespace kestrum::app {

CommandAnswer argument_error(std::string_view command, std::string_view key,
                             std::string_view reading_error) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reading_error;
  return CommandAnswer{CommandAnswer::Kind::error, quote_json(text)};
}

std::string missing_key_error(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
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

const json::Value* CommandContext::member(std::string_view key) const {
  // A payload that is not an object has no keys.
  if (!payload_ || !payload_->is_object()) return nullptr;
  return payload_->as_object().find(key);
}

model::CommandError CommandContext::task_failure(const std::string& description) const {
  const TaskFailure failure = info_.task_failure.value_or(
      TaskFailure{"command_task_failed", "The command task stopped unexpectedly: "});
  return model::CommandError{std::string(failure.code), std::string(failure.prefix) + description,
                             failure.recoverable};
}

}  // namespace kestrum::app
