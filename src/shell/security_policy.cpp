// Directive maps of the page hosts and the policy header text; nothing is refused here.
#include "shell/security_policy.hpp"

#include <algorithm>

namespace kestrum::shell {
namespace {

ContentSecurityPolicy base_policy(std::vector<std::string> connect_sources) {
  return ContentSecurityPolicy{{
      {"default-src", {"'self'"}},
      {"connect-src", std::move(connect_sources)},
      {"img-src", {"'self'", "blob:", "data:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
  }};
}

}  // namespace

ContentSecurityPolicy window_policy(std::string_view ipc_origin) {
  return base_policy({"ipc:", std::string(ipc_origin)});
}

std::string websocket_origin(std::string_view server_origin) {
  if (server_origin.starts_with("https://")) return "wss://" + std::string(server_origin.substr(8));
  if (server_origin.starts_with("http://")) return "ws://" + std::string(server_origin.substr(7));
  return std::string(server_origin);
}

ContentSecurityPolicy development_policy(std::string_view ipc_origin, std::string_view server_origin) {
  return base_policy({"ipc:", std::string(ipc_origin), std::string(server_origin), websocket_origin(server_origin)});
}

// A browser may show the served page inside a page of any other origin, even of 127.0.0.1 on
// another port, whose requests carry the page's cookie: no page may frame it.
ContentSecurityPolicy served_policy() {
  ContentSecurityPolicy policy = base_policy({"'self'"});
  policy.directives.push_back({"frame-ancestors", {"'none'"}});
  return policy;
}

std::string policy_header(const ContentSecurityPolicy& policy,
                          const std::vector<std::string_view>& script_hashes) {
  auto directives = policy.directives;
  if (!script_hashes.empty()) {
    auto script = std::find_if(directives.begin(), directives.end(),
                               [](const auto& d) { return d.first == "script-src"; });
    if (script == directives.end()) {
      directives.push_back({"script-src", {}});
      script = directives.end() - 1;
    }
    auto& sources = script->second;
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
      sources.insert(sources.begin(), "'self'");
    }
    for (std::string_view hash : script_hashes) sources.emplace_back(hash);
  }
  std::string header;
  for (const auto& [name, sources] : directives) {
    if (!header.empty()) header += "; ";
    header += name;
    for (const auto& source : sources) {
      header += ' ';
      header += source;
    }
  }
  return header;
}

}  // namespace kestrum::shell
