// The one shell operation the page may call is the open dialog; other shell commands are
// refused before anything runs.
#include "shell/ipc_router.hpp"

#include <cstdlib>

#include "app/dispatch/json_text.hpp"

namespace kestrum::shell {

void answer_open_dialog_from_environment(std::string_view, app::Reply reply) {
  const char* answer = std::getenv("KESTRUM_OPEN_DIALOG_ANSWER");
  reply(app::CommandAnswer{app::CommandAnswer::Kind::json,
                           answer != nullptr ? app::quote_json(answer) : "null"});
}

void route_call(app::Dispatcher& dispatcher, const OpenDialog& open_dialog, std::string_view name,
                std::string_view body, app::Reply reply) {
  if (name == kOpenDialogCommand) {
    open_dialog(body, std::move(reply));
    return;
  }
  if (name.starts_with("plugin:")) {
    reply(app::CommandAnswer{app::CommandAnswer::Kind::error,
                             app::quote_json(std::string(name) + " not allowed")});
    return;
  }
  if (!dispatcher.invoke_handler(name, body, reply)) reply(app::command_not_found_answer(name));
}

}  // namespace kestrum::shell
