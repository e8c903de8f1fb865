// The content security policy of the page: one directive map per host (the window names our
// own scheme in connect-src, a development build's window also its development server, the
// loopback host names 'self'), written as the header text
// with the script hash sources added to script-src when the page itself is served.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrum::shell {

struct ContentSecurityPolicy {
  // Directive name and its sources, in the order they are written.
  std::vector<std::pair<std::string, std::vector<std::string>>> directives;
};

// The policy of the window, whose commands travel over `ipc_origin` (kestrum://localhost).
ContentSecurityPolicy window_policy(std::string_view ipc_origin);
// The policy of a development build's window: the window's, with connect-src also allowing the
// front end's development server at `server_origin` ("http://HOST:PORT") and its WebSocket
// origin (the live-reload socket).
ContentSecurityPolicy development_policy(std::string_view ipc_origin, std::string_view server_origin);
// "ws://HOST:PORT" for "http://HOST:PORT" ("wss://" for "https://").
std::string websocket_origin(std::string_view server_origin);
// The policy of the loopback HTTP host, whose commands go to the page's own origin, and which
// no page may frame.
ContentSecurityPolicy served_policy();

// The header text for a page: script-src gains 'self' and every hash source.
std::string policy_header(const ContentSecurityPolicy& policy,
                          const std::vector<std::string_view>& script_hashes);

}  // namespace kestrum::shell
