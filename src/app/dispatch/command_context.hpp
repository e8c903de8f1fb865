// What a handler receives for one call besides its decoded arguments: the command's row, the
// AppState, the runtime and the shell's application handle; and the steps every
// handler shares: waiting for the asynchronous command lock and running a work unit whose
// outcome comes back flat, the command's task-failure error included.
//
// Usage inside a task handler:
//   co_await ctx.acquire_command_lock();
//   auto unit = ctx.run_work_unit([=] { return service->start(request); });
//   auto outcome = co_await std::move(unit);   // never a temporary with captures inside
//   co_return encode_outcome(outcome);          // (g++ 12 mishandles those across co_await)
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/dispatch/application_handle.hpp"
#include "app/dispatch/async_lock.hpp"
#include "app/dispatch/command_answer.hpp"
#include "app/dispatch/command_runtime.hpp"
#include "app/dispatch/work_unit_outcome.hpp"
#include "app/state.hpp"
#include "model/command_error.hpp"

namespace kestrum::app {

struct CommandRow;

// The JSON object {"code":…,"message":…,"recoverable":…} of a command error.
std::string command_error_json(const model::CommandError& error);
CommandAnswer error_answer(const model::CommandError& error);

// "command", or "command:stage" for one stage of a command with one work unit a stage: the
// name the fault and latch switches match.
std::string work_unit_name(std::string_view command, std::string_view stage);

class CommandContext {
 public:
  CommandContext(const CommandRow& row, AppState& state, CommandRuntime& runtime,
                 const ApplicationHandle& application, std::shared_ptr<AsyncLockTicket> ticket)
      : row_(row), state_(state), runtime_(runtime), application_(application), ticket_(std::move(ticket)) {}

  std::string_view command() const;
  AppState& state() const { return state_; }
  CommandRuntime& runtime() const { return runtime_; }
  const ApplicationHandle& application() const { return application_; }

  // Waits, without blocking a thread, for the place this call took in the queue of the
  // asynchronous command lock when it was dispatched; held until the call has answered.
  asio::awaitable<void> acquire_command_lock() const {
    if (ticket_) co_await ticket_->acquire(asio::use_awaitable);
  }

  // Runs `work` on the blocking pool. A unit that does not come to an end answers the
  // command's task-failure error (that of `stage`, for a command with one work unit a stage).
  template <typename F>
  asio::awaitable<WorkUnitOutcome<std::invoke_result_t<F>>> run_work_unit(F work, std::string_view stage = {}) const {
    auto pending = runtime_.run_blocking(work_unit_name(command(), stage), std::move(work));
    auto outcome = co_await std::move(pending);
    if (!outcome) co_return std::unexpected(task_failure(outcome.error().description, stage));
    co_return flatten_work_unit_result(std::move(*outcome));
  }

  model::CommandError task_failure(const std::string& description, std::string_view stage = {}) const;

 private:
  const CommandRow& row_;
  AppState& state_;
  CommandRuntime& runtime_;
  const ApplicationHandle& application_;
  std::shared_ptr<AsyncLockTicket> ticket_;
};

}  // namespace kestrum::app
