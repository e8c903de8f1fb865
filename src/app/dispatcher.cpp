// Dispatch: table lookup, body decoding, and the quick or task path of each command.
#include "app/dispatcher.hpp"

#include "app/command_table.hpp"
#include "app/json_text.hpp"

namespace kestrum::app {

Dispatcher::Dispatcher(AppState& state, CommandRuntime& runtime, ApplicationHandle application)
    : state_(state), runtime_(runtime), application_(std::move(application)) {}

bool Dispatcher::invoke_handler(std::string_view name, std::string_view body, Reply reply) {
  (void)body;
  (void)reply;
  const CommandInfo* info = find_command(name);
  if (info == nullptr) return false;
  return false;
}

CommandAnswer command_not_found_answer(std::string_view name) {
  return CommandAnswer{CommandAnswer::Kind::error,
                       quote_json("Command " + std::string(name) + " not found")};
}

}  // namespace kestrum::app
