// What a handler receives for one call: the command's table entry, its decoded payload, the
// AppState, the runtime and the shell's application handle; and the steps every handler
// shares: reading a JSON argument (the invalid-args text on failure), waiting for the
// asynchronous command lock, running a work unit with the command's task-failure error,
// and encoding the outcome.
//
// Usage inside a task handler:
//   auto running = ctx.argument<bool>("running");   if (!running) co_return running.error();
//   co_await ctx.acquire_command_lock();
//   auto unit = ctx.run_work_unit([=] { return service->start(request); });
//   auto outcome = co_await std::move(unit);   // never a temporary with captures inside
//   co_return encode_outcome(settle(std::move(outcome)));  // co_await: g++ 12 mishandles them
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch/application_handle.hpp"
#include "app/dispatch/async_lock.hpp"
#include "app/dispatch/command_answer.hpp"
#include "app/dispatch/command_runtime.hpp"
#include "app/dispatch/command_table.hpp"
#include "app/state.hpp"
#include "app/dispatch/json_text.hpp"
#include "json/value.hpp"
#include "model/command_error.hpp"
#include "records/command_args.hpp"

namespace kestrum::app {

// The JSON object {"code":…,"message":…,"recoverable":…} of a command error.
std::string command_error_json(const model::CommandError& error);
CommandAnswer error_answer(const model::CommandError& error);

class CommandContext {
 public:
  CommandContext(const CommandInfo& info, std::shared_ptr<const json::Value> payload, AppState& state,
                 CommandRuntime& runtime, const ApplicationHandle& application,
                 std::shared_ptr<AsyncLockTicket> ticket)
      : info_(info), payload_(std::move(payload)), state_(state), runtime_(runtime),
        application_(application), ticket_(std::move(ticket)) {}

  std::string_view command() const { return info_.name; }
  AppState& state() const { return state_; }
  CommandRuntime& runtime() const { return runtime_; }
  const ApplicationHandle& application() const { return application_; }

  // The argument under `key` as a T, or the invalid-args text as the error answer.
  template <typename T>
  std::expected<T, CommandAnswer> argument(std::string_view key) const {
    auto decoded = records::decode_argument<T>(command(), key, *payload_);
    if (!decoded) return std::unexpected(CommandAnswer{CommandAnswer::Kind::error, quote_json(decoded.error())});
    return std::move(*decoded);
  }

  // The argument under `key` as a T, or none when the key is absent or its value is null.
  template <typename T>
  std::expected<std::optional<T>, CommandAnswer> optional_argument(std::string_view key) const {
    const json::Value* value = payload_->is_object() ? payload_->as_object().find(key) : nullptr;
    if (value == nullptr || value->is_null()) return std::optional<T>();
    auto decoded = argument<T>(key);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    return std::optional<T>(std::move(*decoded));
  }

  // Waits, without blocking a thread, for the place this call took in the queue of the
  // asynchronous command lock when it was dispatched; held until the call has answered.
  asio::awaitable<void> acquire_command_lock() const {
    if (ticket_) co_await ticket_->acquire(asio::use_awaitable);
  }

  // Runs `work` on the blocking pool; a work unit that does not come to an end answers the
  // command's task-failure error.
  template <typename F>
  asio::awaitable<std::expected<std::invoke_result_t<F>, model::CommandError>> run_work_unit(F work) const {
    auto pending = runtime_.run_blocking(command(), std::move(work));
    auto outcome = co_await std::move(pending);
    if (!outcome) co_return std::unexpected(task_failure(outcome.error()));
    co_return std::move(*outcome);
  }

  model::CommandError task_failure(const std::string& description) const;

 private:
  const CommandInfo& info_;
  std::shared_ptr<const json::Value> payload_;
  AppState& state_;
  CommandRuntime& runtime_;
  const ApplicationHandle& application_;
  std::shared_ptr<AsyncLockTicket> ticket_;
};

using QuickHandler = std::function<CommandAnswer(const CommandContext&)>;
using TaskHandler = std::function<asio::awaitable<CommandAnswer>(const CommandContext&)>;

}  // namespace kestrum::app
