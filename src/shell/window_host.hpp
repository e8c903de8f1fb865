// The desktop window: one GtkApplication (unique on the session bus, so a second start
// raises the running window and ends with 0), the window "main" with its web view showing
// kestrum://localhost/, commands as POST kestrum://localhost/ipc/<command>, navigation away
// from our origin refused, and GTK's native file-open dialog as "plugin:dialog|open".
#pragma once

#include "shell/startup.hpp"

namespace kestrum::shell {

// Runs the window until it is closed; answers the exit status.
int run_window_host(const ApplicationContext& context);

}  // namespace kestrum::shell
