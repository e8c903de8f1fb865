// Who may use the loopback host, judged on the one parse of each request (request_reader.hpp):
// the served address as its Host, the served origin as every Origin it sends, and the token,
// from the cookie the page request sets or, for that page request alone, from the printed URL's
// query; a command's arguments as application/json. The same rule judges a request at its head
// and again in the handler that acts on it, so that no second reading can open the door. Every
// value is compared as it was sent: nothing is percent-decoded first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/request_reader.hpp"

namespace kestrum::shell {

inline constexpr std::string_view kTokenCookie = "kestrum_token";

// What a request asks for: by its method, then its percent-decoded path. Every POST is a
// command call, whatever spelling its path has.
enum class Route {
  page,           // GET or HEAD of the page and its assets
  manual_folder,  // "/manual", which leads to "/manual/"
  manual,         // a page of the user manual under "/manual/"
  command,        // POST
  unserved,       // any other method
};

Route route_of(const ServedRequest& request);

// The answer to a method the host does not serve.
Refusal unserved_method();

// The target's path without its query or fragment, percent-decoded: the one reading of it that
// the routes and the asset service share.
std::string request_path(const ServedRequest& request);

// What a request shows to be let in, as it sent it.
struct Credentials {
  std::vector<std::string_view> hosts;
  std::vector<std::string_view> origins;
  std::vector<std::string_view> cookies;
  std::vector<std::string_view> content_types;
  std::optional<std::string_view> query_token;  // the first "token" of the query
  friend bool operator==(const Credentials&, const Credentials&) = default;
};

Credentials credentials_of(const ServedRequest& request);

struct Admission {
  std::string token;
  std::string address;  // 127.0.0.1:PORT
  std::string origin;   // http://127.0.0.1:PORT

  // Host and Origin first, then the token; then a command's type (415). A page load (a GET or
  // HEAD of the page, its files or the manual) from the served address and origin whose only
  // fault is its token is refused with the refusal page (refusal_page.hpp) rather than a bare
  // line. Called by every handler that acts, on the request it runs.
  std::optional<Refusal> refusal(const ServedRequest& request) const;

  // A page request with the printed URL's token, which the answer turns into the cookie.
  bool opened_by_printed_url(const ServedRequest& request) const;

  // A head, before its body is read: refusal(), then a method the host does not serve (501)
  // and a body on a request that takes none (400).
  std::optional<Refusal> judge_head(const ServedRequest& head, bool carries_body) const;
};

}  // namespace kestrum::shell
