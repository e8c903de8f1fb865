// The work unit of a library command (recipes, projects): the work runs on the blocking pool
// with a shared handle of the state it needs; a library error is answered with its code and
// message (recoverable), a unit that did not come to an end with the command's task failure.
#pragma once

#include <memory>

#include "app/dispatch/command_context.hpp"

namespace kestrum::app {

template <class Handle, class Work>
auto run_library_task(const CommandContext& ctx, std::shared_ptr<Handle> handle, Work work) {
  return ctx.run_work_unit([handle = std::move(handle), work = std::move(work)]() mutable { return work(*handle); });
}

}  // namespace kestrum::app
