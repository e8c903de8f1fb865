// One row of the command table, declared once in the file of its command family: the name,
// whether it runs to its end on the event-loop thread (quick) or as a task of the runtime,
// whether it holds the asynchronous command lock, the task-failure code and message prefix of
// its work units, its JSON arguments and its handler. The row reads the arguments from the
// call's body (see read_call_arguments) and binds them to the handler, whose parameters must
// match them in order and type. A row without a handler is a command still to be built: it
// is answered like an unknown name.
//
//   task_command("start_camera", CommandLock::held, {kCameraFailure},
//                arguments(argument<model::CameraRequest>("request")), start_camera)
//     // asio::awaitable<CommandAnswer> start_camera(const CommandContext&, model::CameraRequest);
//   quick_command("get_system_status", arguments(), get_system_status)
//     // CommandAnswer get_system_status(const CommandContext&);
//   task_command("load_recipe", CommandLock::none, {kRecipeFailure},
//                arguments(argument<std::string>("recipeId")))   // built by adding its handler
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "app/dispatch/command_answer.hpp"
#include "app/dispatch/command_arguments.hpp"
#include "app/dispatch/command_context.hpp"
#include "json/parse.hpp"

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

// A handler with the call's arguments bound to it, run once.
using QuickCall = std::move_only_function<CommandAnswer(const CommandContext&)>;
using TaskCall = std::move_only_function<asio::awaitable<CommandAnswer>(const CommandContext&)>;
// Reads the arguments from the call's body and gives the bound handler, or the answer that
// refuses the body (it is not JSON, or an argument does not read).
using QuickBinder = std::function<std::expected<QuickCall, CommandAnswer>(std::string_view body)>;
using TaskBinder = std::function<std::expected<TaskCall, CommandAnswer>(std::string_view body)>;

struct CommandRow {
  std::string_view name;
  CommandKind kind = CommandKind::task;
  bool takes_command_lock = false;
  std::vector<TaskFailure> task_failures;
  std::vector<ArgumentInfo> arguments;
  // Empty while the command is not built.
  QuickBinder bind_quick;
  TaskBinder bind_task;
  TaskOn task_on = TaskOn::task_pool;

  bool built() const { return kind == CommandKind::quick ? static_cast<bool>(bind_quick) : static_cast<bool>(bind_task); }
  // The failure of `stage` (empty: of the command's only work unit), or none.
  const TaskFailure* task_failure(std::string_view stage = {}) const;
};

// The argument error: a JSON string naming the command and the key, not a command error.
CommandAnswer argument_error_answer(const std::string& text);
// A body that is not JSON (or nests too deeply): the parser's error, naming the command.
CommandAnswer invalid_body_answer(std::string_view command, const json::ReadError& error);

// The arguments of one call. Straight from the body text when they read there at the first
// try (the common case, without building the value tree); otherwise the body is parsed, a
// blank one as an empty object, and decoded from that payload, which gives every refusal its
// text. Both ways read the same values: see read_arguments_text.
template <typename... A>
std::expected<typename ArgumentList<A...>::Values, CommandAnswer> read_call_arguments(const ArgumentList<A...>& list,
                                                                                     std::string_view command,
                                                                                     std::string_view body) {
  json::Value payload = json::Value::object();
  if (body.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    if (auto read = read_arguments_text(list, body)) return std::move(*read);
    auto parsed = json::parse(body);
    if (!parsed) return std::unexpected(invalid_body_answer(command, parsed.error()));
    payload = std::move(*parsed);
  }
  auto values = decode_arguments(list, command, payload);
  if (!values) return std::unexpected(argument_error_answer(values.error().text));
  return std::move(*values);
}

// A task row whose task is one work unit and little else, run on the blocking pool: see
// TaskOn. Such a task takes no lock and waits for nothing but its unit.
CommandRow on_blocking_pool(CommandRow row);

// The binder of a row: reads the call's arguments and binds them to `handler` as a `Call`.
// Not a coroutine itself: a task handler's own frame takes the values by value.
template <typename Call, typename Handler, typename... A>
auto bind_arguments(ArgumentList<A...> list, Handler handler, std::string_view name) {
  return [list, handler, name](std::string_view body) -> std::expected<Call, CommandAnswer> {
    auto values = read_call_arguments(list, name, body);
    if (!values) return std::unexpected(std::move(values.error()));
    return Call([handler, values = std::move(*values)](const CommandContext& ctx) mutable {
      return std::apply([&](auto&... value) { return handler(ctx, std::move(value)...); }, values);
    });
  };
}

struct NotBuilt {};

template <typename Handler = NotBuilt, typename... A>
CommandRow quick_command(std::string_view name, ArgumentList<A...> list, Handler handler = {}) {
  CommandRow row{name, CommandKind::quick, false, {}, describe_arguments(list), {}, {}};
  if constexpr (!std::is_same_v<Handler, NotBuilt>) {
    static_assert(std::is_invocable_r_v<CommandAnswer, const Handler&, const CommandContext&, typename A::Value...>,
                  "a quick handler takes the context and the declared arguments, and answers a CommandAnswer");
    row.bind_quick = bind_arguments<QuickCall>(list, handler, name);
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
    row.bind_task = bind_arguments<TaskCall>(list, handler, name);
  }
  return row;
}

}  // namespace kestrum::app
