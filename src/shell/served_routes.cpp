// Every route that acts judges the request it runs by the same Admission::refusal that judged
// its head, then answers it from memory, but for a page of the manual, whose open file the
// front sends. A page load refused for its token alone gets the refusal page: static, without
// script or style, in the browser's language.
#include "shell/served_routes.hpp"

#include <algorithm>
#include <vector>

#include "base/ascii_case.hpp"

namespace kestrum::shell {
namespace {

constexpr std::string_view kIpcPrefix = "/ipc/";

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A weight as HTTP writes it, in thousandths: "0" or "1", then a point and up to three digits
// ("1" only with zeros).
std::optional<int> weight_of(std::string_view text) {
  if (text.empty() || (text.front() != '0' && text.front() != '1')) return std::nullopt;
  int thousandths = text.front() == '1' ? 1000 : 0;
  if (text.size() == 1) return thousandths;
  if (text[1] != '.' || text.size() > 5) return std::nullopt;
  int scale = 100;
  for (char digit : text.substr(2)) {
    if (digit < '0' || digit > '9' || (thousandths == 1000 && digit != '0')) return std::nullopt;
    thousandths += (digit - '0') * scale;
    scale /= 10;
  }
  return thousandths;
}

// The weight an Accept-Language item gives its tag: 1 unless it says otherwise.
std::optional<int> item_weight(std::string_view parameters) {
  int weight = 1000;
  while (!parameters.empty()) {
    const std::size_t end = parameters.find(';');
    const std::string_view parameter = trimmed(parameters.substr(0, end));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && base::equals_ignoring_ascii_case(trimmed(parameter.substr(0, equals)), "q")) {
      const auto given = weight_of(trimmed(parameter.substr(equals + 1)));
      if (!given) return std::nullopt;
      weight = *given;
    }
    if (end == std::string_view::npos) break;
    parameters.remove_prefix(end + 1);
  }
  return weight;
}

std::optional<PageLanguage> language_of_tag(std::string tag) {
  for (char& c : tag) c = c == '_' ? '-' : base::ascii_lower(c);
  if (tag == "en" || tag.starts_with("en-")) return PageLanguage::english;
  if (tag != "zh" && !tag.starts_with("zh-")) return std::nullopt;
  const bool traditional = tag.find("hant") != std::string::npos || tag.starts_with("zh-tw") ||
                           tag.starts_with("zh-hk") || tag.starts_with("zh-mo");
  return traditional ? std::nullopt : std::optional(PageLanguage::chinese);
}

// What to open instead, in either language. The line quoted is the one the program prints,
// which is English in both.
std::string refusal_page_html(PageLanguage language, std::string_view address) {
  const std::string printed = "KESTRUM Studio is serving http://" + std::string(address) + "/?token=…";
  if (language == PageLanguage::chinese) {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>KESTRUM Studio：请打开它输出的地址</title>\n</head>\n<body>\n"
           "<h1>请打开 KESTRUM Studio 输出的地址</h1>\n"
           "<p>此地址未携带当前运行的 KESTRUM Studio 的令牌：它来自该程序之前的某次启动，或者没有令牌。</p>\n"
           "<p>请打开 <code>kestrum-studio --serve</code>（或 <code>make run</code>）启动时输出的地址，包括其中的令牌：</p>\n"
           "<p><code>" + printed + "</code></p>\n"
           "<p>每次启动都会生成新的令牌，因此重新加载之前的页面无法连接到重新启动后的程序。</p>\n"
           "</body>\n</html>\n";
  }
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>KESTRUM Studio: open the address it printed</title>\n</head>\n<body>\n"
         "<h1>Open the address KESTRUM Studio printed</h1>\n"
         "<p>This address does not carry the token of the KESTRUM Studio running here: it belongs to an "
         "earlier start of the program, or has no token.</p>\n"
         "<p>Open the address that <code>kestrum-studio --serve</code> (or <code>make run</code>) printed when it "
         "started, with its token:</p>\n"
         "<p><code>" + printed + "</code></p>\n"
         "<p>Each start prints a new token, so a reload of an earlier page does not reach the program started "
         "again.</p>\n"
         "</body>\n</html>\n";
}

std::string accept_language_of(const ServedRequest& request) {
  std::string joined;
  for (auto [at, end] = request.equal_range(http::field::accept_language); at != end; ++at) {
    if (!joined.empty()) joined += ',';
    joined += at->value();
  }
  return joined;
}

// Refused all the same (403) and closed, as every refusal is; it sets no cookie, and no page of
// another origin can frame it (the route adds X-Frame-Options). A HEAD gets its head alone.
Exchange refusal_page(const Admission& admission, const ServedRequest& request) {
  const PageLanguage language = page_language(accept_language_of(request));
  Exchange exchange;
  exchange.answer.result(http::status::forbidden);
  exchange.answer.set(http::field::content_type, "text/html; charset=utf-8");
  exchange.answer.set(http::field::content_language, language == PageLanguage::chinese ? "zh-CN" : "en");
  exchange.answer.set(http::field::vary, "Accept-Language");
  exchange.answer.set(http::field::cache_control, "no-store");
  exchange.answer.set("X-Content-Type-Options", "nosniff");
  exchange.answer.set("Content-Security-Policy", "default-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  exchange.answer.body() = refusal_page_html(language, admission.address);
  exchange.close = true;
  return exchange;
}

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
    if (auto refusal = admission.refusal(request)) {
      if (admission.answered_with_refusal_page(request) && request.body().empty()) return refusal_page(admission, request);
      return refusal_exchange(*refusal);
    }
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

PageLanguage page_language(std::string_view accept_language) {
  struct Item {
    int weight;
    std::string_view tag;
  };
  std::vector<Item> items;
  while (!accept_language.empty()) {
    const std::size_t end = accept_language.find(',');
    const std::string_view item = accept_language.substr(0, end);
    const std::size_t semicolon = item.find(';');
    const std::string_view tag = trimmed(item.substr(0, semicolon));
    const auto weight = semicolon == std::string_view::npos ? std::optional(1000) : item_weight(item.substr(semicolon + 1));
    if (!tag.empty() && weight && *weight > 0) items.push_back({*weight, tag});
    if (end == std::string_view::npos) break;
    accept_language.remove_prefix(end + 1);
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.weight > b.weight; });
  for (const Item& item : items) {
    if (auto language = language_of_tag(std::string(item.tag))) return *language;
  }
  return PageLanguage::english;
}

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
