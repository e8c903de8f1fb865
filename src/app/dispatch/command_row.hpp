// One row of the command table, declared once in the file of its command family: the name,
// whether it runs to its end on the event-loop thread (quick) or as a task of the runtime,
// whether it holds the asynchronous command lock, the task-failure code and message prefix of
// its work units, its JSON arguments and its handler. The dispatcher decodes the arguments
// and hands them to the handler, whose parameters must match them in order and type. A row
// without a handler is a command still to be built: it is answered like an unknown name.
//
//   task_command("start_camera", CommandLock::held, {kCameraFailure},
//                arguments(argument<model::CameraRequest>("request")), start_camera)
//     // asio::awaitable<CommandAnswer> start_camera(const CommandContext&, model::CameraRequest);
//   quick_command("get_system_status", arguments(), get_system_status)
//     // CommandAnswer get_system_status(const CommandContext&);
//   task_command("load_recipe", CommandLock::none, {kRecipeFailure},
//                arguments(argument<std::string>("recipeId")))   // built by adding its handler
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "app/dispatch/command_answer.hpp"
#include "app/dispatch/command_arguments.hpp"
#include "app/dispatch/command_context.hpp"

namespace kestrum::app {

enum class CommandKind { quick, task };

// Whether the task holds the asynchronous command lock of the AppState for its whole run.
enum class CommandLock { none, held };

// The answer of a work unit that did not come to an end: code, and the prefix of the
// runtime's description. `stage` tells apart the failures of a command with one work unit a
// stage; it is empty for the others.
struct TaskFailure {
  std::string_view code;
  std::string_view prefix;
  bool recoverable = false;
  std::string_view stage = {};
};

using QuickHandler = std::function<CommandAnswer(const CommandContext&)>;
using TaskHandler = std::function<asio::awaitable<CommandAnswer>(const CommandContext&)>;

struct CommandRow {
  std::string_view name;
  CommandKind kind = CommandKind::task;
  bool takes_command_lock = false;
  std::vector<TaskFailure> task_failures;
  std::vector<ArgumentInfo> arguments;
  // Decode the arguments, then run the handler; empty while the command is not built.
  QuickHandler run_quick;
  TaskHandler run_task;

  bool built() const { return kind == CommandKind::quick ? static_cast<bool>(run_quick) : static_cast<bool>(run_task); }
  // The failure of `stage` (empty: of the command's only work unit), or none.
  const TaskFailure* task_failure(std::string_view stage = {}) const;
};

// The argument error: a JSON string naming the command and the key, not a command error.
CommandAnswer argument_error_answer(const std::string& text);
// An awaitable that answers at once, for a task that ends before any of its work.
asio::awaitable<CommandAnswer> answer_at_once(CommandAnswer answer);

struct NotBuilt {};

template <typename Handler = NotBuilt, typename... A>
CommandRow quick_command(std::string_view name, ArgumentList<A...> list, Handler handler = {}) {
  CommandRow row{name, CommandKind::quick, false, {}, describe_arguments(list), {}, {}};
  if constexpr (!std::is_same_v<Handler, NotBuilt>) {
    static_assert(std::is_invocable_r_v<CommandAnswer, const Handler&, const CommandContext&, typename A::Value...>,
                  "a quick handler takes the context and the declared arguments, and answers a CommandAnswer");
    row.run_quick = [list, handler](const CommandContext& ctx) -> CommandAnswer {
      auto values = decode_arguments(list, ctx.command(), ctx.payload());
      if (!values) return argument_error_answer(values.error());
      return std::apply([&](auto&... value) { return handler(ctx, std::move(value)...); }, *values);
    };
  }
  return row;
}

template <typename Handler = NotBuilt, typename... A>
CommandRow task_command(std::string_view name, CommandLock lock, std::vector<TaskFailure> failures,
                        ArgumentList<A...> list, Handler handler = {}) {
  CommandRow row{name, CommandKind::task, lock == CommandLock::held, std::move(failures), describe_arguments(list),
                 {}, {}};
  if constexpr (!std::is_same_v<Handler, NotBuilt>) {
    static_assert(std::is_invocable_r_v<asio::awaitable<CommandAnswer>, const Handler&, const CommandContext&,
                                        typename A::Value...>,
                  "a task handler takes the context and the declared arguments, and is a coroutine answering a "
                  "CommandAnswer");
    // Not a coroutine itself: the handler's own frame takes the decoded values by value.
    row.run_task = [list, handler](const CommandContext& ctx) -> asio::awaitable<CommandAnswer> {
      auto values = decode_arguments(list, ctx.command(), ctx.payload());
      if (!values) return answer_at_once(argument_error_answer(values.error()));
      return std::apply([&](auto&... value) { return handler(ctx, std::move(value)...); }, *values);
    };
  }
  return row;
}

}  // namespace kestrum::app
