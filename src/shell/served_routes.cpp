// Every route that acts judges the request it runs by the same Admission::refusal that judged
// its head, then answers it from memory, but for a page of the manual, whose open file the
// front sends.
#include "shell/served_routes.hpp"

namespace kestrum::shell {
namespace {

constexpr std::string_view kIpcPrefix = "/ipc/";

Exchange answer_with(unsigned status, std::string_view content_type, std::string body) {
  Exchange exchange;
  exchange.answer.result(status);
  exchange.answer.set(http::field::content_type, content_type);
  exchange.answer.body() = std::move(body);
  return exchange;
}

// A page of another origin, even 127.0.0.1 on another port, would send the page's cookie with
// the requests of a frame: no browser may show the page or the manual in one.
Exchange unframed(Exchange exchange) {
  exchange.answer.set("X-Frame-Options", "DENY");
  return exchange;
}

struct Handlers {
  const Admission& admission;
  const ServedServices& services;

  std::optional<Exchange> refused(const ServedRequest& request) const {
    if (auto refusal = admission.refusal(request)) return refusal_exchange(*refusal);
    return std::nullopt;
  }

  Exchange asset(const ServedRequest& request) const {
    if (auto refusal = refused(request)) return std::move(*refusal);
    AssetResponse asset = services.asset(request.target());
    Exchange exchange = answer_with(static_cast<unsigned>(asset.status), asset.content_type, std::move(asset.body));
    exchange.answer.set(http::field::access_control_allow_origin, admission.origin);
    if (asset.policy) exchange.answer.set("Content-Security-Policy", *asset.policy);
    if (admission.opened_by_printed_url(request)) {
      exchange.answer.set(http::field::set_cookie,
                          std::string(kTokenCookie) + "=" + admission.token + "; HttpOnly; SameSite=Strict; Path=/");
    }
    return exchange;
  }

  // The manual's pages, for the browser that shows this page: the desktop's opener may not
  // exist here, or be on another machine than the browser. The page's file goes to the front,
  // which sends it in bounded pieces after the head.
  Exchange manual_page(const ServedRequest& request) const {
    if (auto refusal = refused(request)) return std::move(*refusal);
    ManualPage page = services.manual_page(request_path(request));
    Exchange exchange = answer_with(static_cast<unsigned>(page.status), page.content_type, std::move(page.body));
    exchange.answer.set("X-Content-Type-Options", "nosniff");
    if (page.status != 200) return exchange;
    // The manual has no script; none may run beside the command channel of this origin.
    exchange.answer.set("Content-Security-Policy",
                        "default-src 'none'; style-src 'self'; img-src 'self'; frame-ancestors 'none'");
    exchange.file = BodySource{std::move(page.file), page.length};
    return exchange;
  }

  // The manual's folder without its slash: its index's relative links ("en.html") would
  // otherwise resolve beside it, at the page's root.
  Exchange to_manual(const ServedRequest& request) const {
    if (auto refusal = refused(request)) return std::move(*refusal);
    Exchange exchange;
    exchange.answer.result(http::status::moved_permanently);
    exchange.answer.set(http::field::location, kManualPrefix);
    return exchange;
  }

  Exchange command(ServedRequest request) const {
    if (auto refusal = refused(request)) return std::move(*refusal);
    // The decoded name is repaired as the window host's is, so that no answer carries invalid
    // UTF-8.
    std::string name = request_path(request);
    if (!name.starts_with(kIpcPrefix) || name.size() == kIpcPrefix.size()) {
      return answer_with(404, "text/plain", "Not Found: a command is called as POST /ipc/<command>.\n");
    }
    name.erase(0, kIpcPrefix.size());
    app::CommandAnswer result = services.command(std::move(name), std::move(request.body()));
    switch (result.kind) {
      case app::CommandAnswer::Kind::json:
        return answer_with(200, "application/json", std::move(result.body));
      case app::CommandAnswer::Kind::bytes:
        return answer_with(200, "application/octet-stream", std::move(result.body));
      case app::CommandAnswer::Kind::error:
        break;
    }
    return answer_with(400, "application/json", std::move(result.body));
  }
};

}  // namespace

Exchange ServedRoutes::handle(ServedRequest request) const {
  const Handlers route{admission, services};
  switch (route_of(request)) {
    case Route::page:
      return unframed(route.asset(request));
    case Route::manual_folder:
      return unframed(route.to_manual(request));
    case Route::manual:
      return unframed(route.manual_page(request));
    case Route::command:
      return route.command(std::move(request));
    case Route::unserved:
      break;
  }
  // Refused at its head already.
  return refusal_exchange(admission.refusal(request).value_or(unserved_method()));
}

}  // namespace kestrum::shell
