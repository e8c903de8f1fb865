// The loopback host: the page and /ipc/<command> over HTTP on 127.0.0.1 only. The printed
// URL carries a random token that the page request turns into an HttpOnly, SameSite=Strict
// cookie; every request must carry it, name the served address as Host and, where an Origin
// is sent, the served origin. Anything else is refused before any command runs.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/startup.hpp"

namespace kestrum::shell {

// Runs until SIGINT or SIGTERM; answers the exit status.
int run_serve_host(const ApplicationContext& context, RunningApplication& running,
                   std::optional<std::uint16_t> port);

}  // namespace kestrum::shell
