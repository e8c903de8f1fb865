// A development build's window takes the page and its modules from the front end's development
// server (the address fixed when the program was built) instead of the embedded table. The
// window keeps its own origin, so commands still go to kestrum://localhost/ipc/; the page the
// server writes is sent with the development policy and the hashes of its inline scripts. A
// release build has no address and never contacts a server.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/asset_service.hpp"
#include "shell/security_policy.hpp"

namespace kestrum::shell {

// "http://HOST:PORT" in a development build; empty in a release build.
std::string_view development_server();

// The server's URL for a window request: the path and query after `origin`, the fragment
// dropped; a URI outside `origin` asks for the server's root.
std::string development_url(std::string_view server, std::string_view origin, std::string_view uri);

// The window's answer for the server's: a page (text/html) carries `policy` with script-src
// 'self' and the hash sources of the page's inline scripts; other files carry no policy.
AssetResponse development_response(const ContentSecurityPolicy& policy, int status, std::string content_type,
                                   std::string body);

// GET `url` without blocking (libsoup on the calling thread's main context) and call `done` there
// with the server's status, media type and body; a server that does not answer gives 502 with
// the reason as plain text.
using DevelopmentFetchDone = std::function<void(int status, std::string content_type, std::string body)>;
void fetch_from_development_server(const std::string& url,
                                   const std::vector<std::pair<std::string, std::string>>& headers,
                                   DevelopmentFetchDone done);

}  // namespace kestrum::shell
