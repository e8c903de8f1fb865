// Answers the web view's requests for the page and its files from the asset table: query and
// fragment ignored, unknown paths served the page, the page sent with its policy header.
// Only a missing or undecodable page gives a 500 answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/asset_table.hpp"
#include "shell/security_policy.hpp"

namespace kestrum::shell {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::optional<std::string> policy;  // the Content-Security-Policy header, pages only
  std::string body;
};

// `uri` is the full request URI; `origin` the page origin it must start with
// ("kestrum://localhost" in the window, "" when the host hands over the path alone).
AssetResponse serve_asset(const AssetTable& table, const ContentSecurityPolicy& policy,
                          std::string_view origin, std::string_view uri);

}  // namespace kestrum::shell
