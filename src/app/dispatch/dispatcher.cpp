// Dispatch: table lookup, then the row reads the body's arguments (a body that is not JSON, or
// an argument that does not read, is answered with its refusal and nothing runs), and the
// bound handler runs on the quick or the task path that the row names.
#include "app/dispatch/dispatcher.hpp"

#include "app/dispatch/command_table.hpp"
#include "app/dispatch/json_text.hpp"

namespace kestrum::app {

Dispatcher::Dispatcher(AppState& state, CommandRuntime& runtime, ApplicationHandle application)
    : state_(state), runtime_(runtime), application_(std::move(application)) {}

bool Dispatcher::invoke_handler(std::string_view name, std::string_view body, Reply reply) {
  const CommandRow* row = find_command(name);
  if (row == nullptr || !row->built()) return false;

  if (row->kind == CommandKind::quick) {
    auto call = row->bind_quick(body);
    if (!call) {
      reply(std::move(call.error()));
      return true;
    }
    CommandContext context(*row, state_, runtime_, application_, nullptr);
    CommandAnswer answer;
    try {
      answer = (*call)(context);
    } catch (const std::exception& e) {
      // A failure that escapes a handler never ends the process.
      answer = CommandAnswer{CommandAnswer::Kind::error,
                             quote_json("command " + std::string(name) + " failed: " + e.what())};
    }
    reply(std::move(answer));
    return true;
  }

  auto call = row->bind_task(body);
  if (!call) {
    reply(std::move(call.error()));
    return true;
  }
  // The place in the lock's queue is taken now, so that such commands run in call order.
  std::shared_ptr<AsyncLockTicket> ticket;
  if (row->takes_command_lock) ticket = state_.command_lock.reserve();
  runtime_.spawn([this, row, call = std::move(*call), ticket = std::move(ticket),
                  reply = std::move(reply)]() mutable -> asio::awaitable<void> {
    CommandContext context(*row, state_, runtime_, application_, ticket);
    ticket.reset();  // the context holds the place until the answer is sent
    CommandAnswer answer;
    try {
      answer = co_await call(context);
    } catch (const std::exception& e) {
      answer = error_answer(context.task_failure(e.what()));
    }
    reply(std::move(answer));
  }, row->task_on);
  return true;
}

CommandAnswer command_not_found_answer(std::string_view name) {
  return CommandAnswer{CommandAnswer::Kind::error,
                       quote_json("Command " + std::string(name) + " not found")};
}

}  // namespace kestrum::app
