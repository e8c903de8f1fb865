// The argument error's text and the lookup of a row's task failure.
#include "app/dispatch/command_row.hpp"

#include "app/dispatch/json_text.hpp"

namespace kestrum::app {

const TaskFailure* CommandRow::task_failure(std::string_view stage) const {
  for (const TaskFailure& failure : task_failures) {
    if (failure.stage == stage) return &failure;
  }
  return nullptr;
}

CommandAnswer argument_error_answer(const std::string& text) {
  return CommandAnswer{CommandAnswer::Kind::error, quote_json(text)};
}

asio::awaitable<CommandAnswer> answer_at_once(CommandAnswer answer) { co_return answer; }

}  // namespace kestrum::app
