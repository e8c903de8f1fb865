// The asset service: request URI -> key -> decompressed bytes with content type and, for the
// page, the policy header. Unknown keys fall back to the page; nothing here can crash on a
// hostile URI (any byte sequence is a path that is merely looked up).
#include "shell/asset_service.hpp"

#include "shell/percent_decode.hpp"

namespace kestrum::shell {
namespace {

constexpr std::string_view kPageKey = "/index.html";

std::string_view content_type_of(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},       {".css", "text/css"},         {".js", "text/javascript"},
      {".svg", "image/svg+xml"},    {".png", "image/png"},        {".ico", "image/x-icon"},
      {".json", "application/json"}, {".woff2", "font/woff2"},    {".txt", "text/plain"},
  };
  for (const auto& [extension, type] : kTypes) {
    if (key.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

// "/" and the path's components (empty and "." components dropped) joined with "/".
std::string key_of(std::string_view path) {
  std::string key;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(at, end - at);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    at = end + 1;
  }
  return key.empty() ? std::string("/") : key;
}

}  // namespace

AssetResponse serve_asset(const AssetTable& table, const ContentSecurityPolicy& policy,
                          std::string_view origin, std::string_view uri) {
  std::string_view path = uri_path(uri);
  if (path.starts_with(origin)) {
    path.remove_prefix(origin.size());
  } else {
    path = {};
  }
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) decoded = "index.html";
  if (decoded.starts_with('/')) decoded.erase(0, 1);

  std::string key = key_of(decoded);
  std::optional<std::string> body = lookup_asset(table, key);
  if (!body) {
    for (std::string candidate : {key_of(decoded + ".html"), key_of(decoded + "/index.html")}) {
      body = lookup_asset(table, candidate);
      if (body) {
        key = std::move(candidate);
        break;
      }
    }
  }
  if (!body) {
    key = std::string(kPageKey);
    body = lookup_asset(table, key);
  }
  if (!body) {
    return AssetResponse{500, "text/plain", std::nullopt,
                         "asset not found: " + key_of(decoded)};
  }

  AssetResponse response{200, std::string(content_type_of(key)), std::nullopt, std::move(*body)};
  if (key.ends_with(".html")) response.policy = policy_header(policy, policy_hashes(table, key));
  return response;
}

}  // namespace kestrum::shell
