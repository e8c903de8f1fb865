// The command dispatcher: matches a command name byte for byte against the command table,
// decodes the JSON body, and runs the handler inline (quick commands, on the calling
// event-loop thread) or as a task of the runtime (task commands). A name with no handler is
// not handled; the host answers `command_not_found_answer`.
//
// Usage (on the event-loop thread):
//   if (!dispatcher.invoke_handler(name, body, reply)) reply(command_not_found_answer(name));
#pragma once

#include <string>
#include <string_view>

#include "app/dispatch/application_handle.hpp"
#include "app/dispatch/command_answer.hpp"
#include "app/dispatch/command_runtime.hpp"
#include "app/state.hpp"

namespace kestrum::app {

// The largest request body a host hands over; larger ones are refused by the host.
inline constexpr std::size_t kMaxRequestBodyBytes = 64u << 20;

class Dispatcher {
 public:
  Dispatcher(AppState& state, CommandRuntime& runtime, ApplicationHandle application);

  // `body` is the JSON text of the arguments object (empty reads as {}). True when the
  // command has a handler; its one answer is then sent (quick) or will be sent (task).
  bool invoke_handler(std::string_view name, std::string_view body, Reply reply);

  AppState& state() { return state_; }
  CommandRuntime& runtime() { return runtime_; }
  const ApplicationHandle& application() const { return application_; }

 private:
  AppState& state_;
  CommandRuntime& runtime_;
  ApplicationHandle application_;
};

// The shell's answer for a name that no handler serves: a JSON string naming it.
CommandAnswer command_not_found_answer(std::string_view name);

}  // namespace kestrum::app
