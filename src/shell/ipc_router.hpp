// Routes one call of the page: the file-open dialog ("plugin:dialog|open") to the host's
// dialog, every other "plugin:" shell command refused, application commands to the
// dispatcher, and a name no handler serves answered with the not-found text.
#pragma once

#include <functional>
#include <string_view>

#include "app/dispatch/command_answer.hpp"
#include "app/dispatch/dispatcher.hpp"

namespace kestrum::shell {

inline constexpr std::string_view kOpenDialogCommand = "plugin:dialog|open";

// Shows the file-open dialog for the call's JSON arguments and answers the chosen path as a
// JSON string, or null when cancelled.
using OpenDialog = std::function<void(std::string_view body, app::Reply reply)>;

// The dialog of the two test hosts: the path in KESTRUM_OPEN_DIALOG_ANSWER, else cancelled.
void answer_open_dialog_from_environment(std::string_view body, app::Reply reply);

// On the event-loop thread.
void route_call(app::Dispatcher& dispatcher, const OpenDialog& open_dialog, std::string_view name,
                std::string_view body, app::Reply reply);

}  // namespace kestrum::shell
