// The work unit of a library command (recipes, projects): the work runs on the blocking pool
// with a shared handle of the state it needs; a library error is answered with its code and
// message (recoverable), a unit that did not come to an end with the command's task failure.
#pragma once

#include <memory>

#include "app/dispatch/command_context.hpp"
#include "app/dispatch/command_outcome.hpp"

namespace kestrum::app {

template <class Handle, class Work>
auto run_library_task(const CommandContext& ctx, std::shared_ptr<Handle> handle, Work work) {
  return ctx.run_work_unit(
      [handle = std::move(handle), work = std::move(work)]() mutable { return work(*handle); });
}

// The answer of a library command whose result is its unit's record. The unit is made in a
// statement of its own: g++ 12 mishandles a lambda made inside a co_await expression.
template <class Unit>
asio::awaitable<CommandAnswer> answer_library_task(Unit unit) {
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

}  // namespace kestrum::app
