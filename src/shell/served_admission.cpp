// The token is compared in constant time, wherever it comes from; a cookie header is read as
// the pairs its semicolons separate, the first of the token's name counting.
#include "shell/served_admission.hpp"

#include "base/ascii_case.hpp"
#include "shell/percent_decode.hpp"
#include "shell/refusal_page.hpp"

namespace kestrum::shell {
namespace {

std::vector<std::string_view> values_of(const ServedRequest& request, http::field name) {
  std::vector<std::string_view> values;
  for (auto [at, end] = request.equal_range(name); at != end; ++at) values.push_back(at->value());
  return values;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The first value of `name` among the "name=value" pairs `text` joins with `separator`
// (optional spaces before a pair).
std::optional<std::string_view> pair_value(std::string_view text, char separator, std::string_view name) {
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    std::string_view pair = text.substr(0, end);
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) return pair.substr(equals + 1);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::string_view> cookie_value(const std::vector<std::string_view>& headers, std::string_view name) {
  for (std::string_view header : headers) {
    if (auto value = pair_value(header, ';', name)) return value;
  }
  return std::nullopt;
}

// A command's arguments are a JSON object, and only a JSON body is taken: a form, a multipart
// or a plain-text body is what a page of another site can send without asking first, so
// refusing every other type keeps such a request out even where a browser sends neither its
// Origin nor the cookie rules. After optional spaces and tabs the type is application/json (in
// any letter case), followed by nothing, spaces and tabs, or its parameters ("; charset=utf-8");
// any other byte after it makes it another type.
bool is_json_body(const std::vector<std::string_view>& content_types) {
  if (content_types.size() != 1) return false;
  constexpr std::string_view kJson = "application/json";
  auto skip_blanks = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
  };
  std::string_view value = skip_blanks(content_types.front());
  if (value.size() < kJson.size() || !base::equals_ignoring_ascii_case(value.substr(0, kJson.size()), kJson)) {
    return false;
  }
  value = skip_blanks(value.substr(kJson.size()));
  return value.empty() || value.front() == ';';
}

// The printed URL opens the page; everything else needs the cookie that page sets.
bool carries_url_token(const Credentials& credentials, Route route, std::string_view token) {
  return route == Route::page && credentials.query_token && equal_in_constant_time(*credentials.query_token, token);
}

constexpr const char* kTokenRefusal = "Forbidden: open the URL printed at start-up.";

// The first rule a request breaks, in the order they are judged.
enum class Fault { none, host, origin, token, type };

Fault fault_of(const Admission& admission, const ServedRequest& request) {
  const Credentials credentials = credentials_of(request);
  if (credentials.hosts.size() != 1 || credentials.hosts.front() != admission.address) return Fault::host;
  for (std::string_view sent : credentials.origins) {
    if (sent != admission.origin) return Fault::origin;
  }
  const Route route = route_of(request);
  const auto cookie = cookie_value(credentials.cookies, kTokenCookie);
  if (!carries_url_token(credentials, route, admission.token) && !(cookie && equal_in_constant_time(*cookie, admission.token))) {
    return Fault::token;
  }
  if (route == Route::command && !is_json_body(credentials.content_types)) return Fault::type;
  return Fault::none;
}

bool is_page_load(Route route) { return route == Route::page || route == Route::manual_folder || route == Route::manual; }

}  // namespace

std::string request_path(const ServedRequest& request) { return percent_decode(uri_path(request.target())); }

Route route_of(const ServedRequest& request) {
  switch (request.method()) {
    case http::verb::post:
      return Route::command;
    case http::verb::get:
    case http::verb::head: {
      const std::string path = request_path(request);
      if (path == "/manual") return Route::manual_folder;
      if (path.starts_with("/manual/")) return Route::manual;
      return Route::page;
    }
    default:
      return Route::unserved;
  }
}

Refusal unserved_method() { return Refusal{501, "Not Implemented: the host serves GET, HEAD and POST only."}; }

Credentials credentials_of(const ServedRequest& request) {
  Credentials credentials{values_of(request, http::field::host), values_of(request, http::field::origin),
                          values_of(request, http::field::cookie), values_of(request, http::field::content_type),
                          std::nullopt};
  const std::string_view target = request.target();
  if (const std::size_t query = target.find('?'); query != std::string_view::npos) {
    credentials.query_token = pair_value(target.substr(query + 1), '&', "token");
  }
  return credentials;
}

std::optional<Refusal> Admission::refusal(const ServedRequest& request) const {
  switch (fault_of(*this, request)) {
    case Fault::none:
      return std::nullopt;
    case Fault::host:
      return Refusal{403, "Forbidden: unexpected Host header."};
    case Fault::origin:
      return Refusal{403, "Forbidden: cross-origin request."};
    case Fault::token:
      // A browser that opened an earlier start's address, or reloaded a page of one, is shown
      // what to open instead.
      if (is_page_load(route_of(request))) return Refusal{403, kTokenRefusal, refusal_page(request, address)};
      return Refusal{403, kTokenRefusal};
    case Fault::type:
      return Refusal{415, "Unsupported Media Type: a command's arguments are sent as application/json."};
  }
  return Refusal{403, kTokenRefusal};
}

bool Admission::opened_by_printed_url(const ServedRequest& request) const {
  return carries_url_token(credentials_of(request), route_of(request), token);
}

std::optional<Refusal> Admission::judge_head(const ServedRequest& head, bool carries_body) const {
  if (auto refused = refusal(head)) return refused;
  const Route route = route_of(head);
  if (route == Route::unserved) return unserved_method();
  // RFC 9110 section 9.3.1: a GET's content means nothing here, so none is read.
  if (carries_body && route != Route::command) {
    return Refusal{400, "Bad Request: a GET or HEAD request carries no body."};
  }
  return std::nullopt;
}

}  // namespace kestrum::shell
