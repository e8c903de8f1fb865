// Dispatch: table lookup, body decoding, and the quick or task path that the command's row
// names. A body that is not JSON (or nests too deeply) is answered with the parser's error;
// nothing runs.
#include "app/dispatch/dispatcher.hpp"

#include "app/dispatch/command_table.hpp"
#include "app/dispatch/json_text.hpp"
#include "json/parse.hpp"

namespace kestrum::app {

Dispatcher::Dispatcher(AppState& state, CommandRuntime& runtime, ApplicationHandle application)
    : state_(state), runtime_(runtime), application_(std::move(application)) {}

bool Dispatcher::invoke_handler(std::string_view name, std::string_view body, Reply reply) {
  const CommandRow* row = find_command(name);
  if (row == nullptr || !row->built()) return false;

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

  if (row->kind == CommandKind::quick) {
    CommandContext context(*row, std::move(payload), state_, runtime_, application_, nullptr);
    CommandAnswer answer;
    try {
      answer = row->run_quick(context);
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
  if (row->takes_command_lock) ticket = state_.command_lock.reserve();
  runtime_.spawn([this, row, payload = std::move(payload), ticket = std::move(ticket),
                  reply = std::move(reply)]() mutable -> asio::awaitable<void> {
    CommandContext context(*row, std::move(payload), state_, runtime_, application_, ticket);
    ticket.reset();  // the context holds the place until the answer is sent
    CommandAnswer answer;
    try {
      answer = co_await row->run_task(context);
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
