// Dispatch: table lookup, body decoding, and the quick or task path of each command. A body
// that is not JSON (or nests too deeply) is answered with the parser's error; nothing runs.
#include "app/dispatch/dispatcher.hpp"

#include "app/dispatch/command_handlers.hpp"
#include "app/dispatch/command_table.hpp"
#include "app/dispatch/json_text.hpp"
#include "json/parse.hpp"

namespace kestrum::app {

Dispatcher::Dispatcher(AppState& state, CommandRuntime& runtime, ApplicationHandle application)
    : state_(state), runtime_(runtime), application_(std::move(application)) {}

bool Dispatcher::invoke_handler(std::string_view name, std::string_view body, Reply reply) {
  const CommandInfo* info = find_command(name);
  if (info == nullptr) return false;
  const CommandHandler* handler = command_handlers().find(name);
  if (handler == nullptr) return false;

  auto payload = std::make_shared<json::Value>(json::Value::object());
  if (body.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    auto parsed = json::parse(body);
    if (!parsed) {
      reply(CommandAnswer{CommandAnswer::Kind::error,
                          quote_json("invalid request body for command `" + std::string(name) +
                                     "`: " + parsed.error().display())});
      return true;
    }
    *payload = std::move(*parsed);
  }

  if (const auto* quick = std::get_if<QuickHandler>(handler)) {
    CommandContext context(*info, std::move(payload), state_, runtime_, application_, nullptr);
    CommandAnswer answer;
    try {
      answer = (*quick)(context);
    } catch (const std::exception& e) {
      // A failure that escapes a handler never ends the process.
      answer = CommandAnswer{CommandAnswer::Kind::error,
                             quote_json("command " + std::string(name) + " failed: " + e.what())};
    }
    reply(std::move(answer));
    return true;
  }

  // The place in the lock's queue is taken now, so that such commands run in call order.
  std::shared_ptr<AsyncLockTicket> ticket;
  if (info->takes_command_lock) ticket = state_.command_lock.reserve();
  const TaskHandler& task = std::get<TaskHandler>(*handler);
  runtime_.spawn([this, info, &task, payload = std::move(payload), ticket = std::move(ticket),
                  reply = std::move(reply)]() mutable -> asio::awaitable<void> {
    CommandContext context(*info, std::move(payload), state_, runtime_, application_, ticket);
    ticket.reset();  // the context holds the place until the answer is sent
    CommandAnswer answer;
    try {
      answer = co_await task(context);
    } catch (const std::exception& e) {
      answer = error_answer(context.task_failure(e.what()));
    }
    reply(std::move(answer));
  });
  return true;
}

CommandAnswer command_not_found_answer(std::string_view name) {
  return CommandAnswer{CommandAnswer::Kind::error,
                       quote_json("Command " + std::string(name) + " not found")};
}

}  // namespace kestrum::app
