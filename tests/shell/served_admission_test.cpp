// Who the loopback host lets in, judged on the one parse of a request's head: the served Host,
// every Origin the served one, the token from the cookie (from the query for the page alone),
// all compared as sent; a JSON type for a call, no body where none is taken, and no method but
// GET, HEAD and POST. A page load refused for its token alone is answered with the refusal
// page, in the browser's language, rather than a line.
#include <gtest/gtest.h>

#include "shell/request_reader.hpp"
#include "shell/served_admission.hpp"
#include "shell/refusal_page.hpp"
#include "shell/served_routes.hpp"

namespace kestrum::shell {
namespace {

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

const Admission& host() {
  static const Admission admission{std::string(kToken), "127.0.0.1:8000", "http://127.0.0.1:8000"};
  return admission;
}

struct Head {
  ServedRequest request;
  bool carries_body = false;
};

// `line` and `fields` as a client sends them, read as the front reads them.
Head head_of(const std::string& line, const std::string& fields) {
  RequestReader reader({});
  std::string bytes = line + "\r\n" + fields + "\r\n";
  const auto step = reader.advance(bytes);
  EXPECT_EQ(step.kind, RequestReader::Step::Kind::head) << line << "\n" << fields << step.refusal.text;
  return Head{reader.request(), reader.carries_body()};
}

// The request as a handler gets it: read whole, with a body of the length its head announces.
ServedRequest whole_request(const std::string& line, const std::string& fields) {
  RequestReader reader({});
  std::string bytes = line + "\r\n" + fields + "\r\n";
  const std::size_t announced = fields.find("Content-Length: ");
  if (announced != std::string::npos) bytes += std::string(std::stoul(fields.substr(announced + 16)), '1');
  EXPECT_EQ(reader.advance(bytes).kind, RequestReader::Step::Kind::head) << line;
  EXPECT_EQ(reader.advance(bytes).kind, RequestReader::Step::Kind::whole) << line;
  return reader.take();
}

TEST(ServedAdmission, EveryHeadIsJudgedByItsHostOriginTokenTypeMethodAndBody) {
  const std::string host_line = "Host: 127.0.0.1:8000\r\n";
  const std::string cookie = "Cookie: kestrum_token=" + std::string(kToken) + "\r\n";
  const std::string json = "Content-Type: application/json\r\n";
  const std::string token_query = "?token=" + std::string(kToken);
  struct Case {
    const char* what;
    std::string line;
    std::string fields;
    int status;  // 0: admitted
    const char* text = nullptr;
    // Refused for its token alone as a page load: its head is let on, for the routes to answer
    // with the refusal page.
    bool page = false;
  };
  constexpr const char* kTokenRefusal = "Forbidden: open the URL printed at start-up.";
  const Case cases[] = {
      {"the page with the cookie", "GET / HTTP/1.1", host_line + cookie, 0},
      {"the page of the printed URL", "GET /" + token_query + " HTTP/1.1", host_line, 0},
      {"the page's HEAD", "HEAD /index.html HTTP/1.1", host_line + cookie, 0},
      {"a call", "POST /ipc/get_system_status HTTP/1.1", host_line + cookie + json + "Content-Length: 2\r\n", 0},
      {"a call of another path, judged as a call", "POST /elsewhere HTTP/1.1", host_line + cookie + json, 0},
      {"the cookie among others", "GET / HTTP/1.1", host_line + "Cookie: a=b;  kestrum_token=" + std::string(kToken) + "\r\n", 0},
      {"the cookie in a second header", "GET / HTTP/1.1", host_line + "Cookie: a=b\r\n" + cookie, 0},
      {"the served origin", "GET / HTTP/1.1", host_line + cookie + "Origin: http://127.0.0.1:8000\r\n", 0},
      {"no cookie", "GET / HTTP/1.1", host_line, 403, kTokenRefusal, true},
      {"a wrong token", "GET /?token=" + std::string(32, 'f') + " HTTP/1.1", host_line, 403, kTokenRefusal, true},
      {"an escaped token", "GET /?token=%30" + std::string(kToken.substr(1)) + " HTTP/1.1", host_line, 403, kTokenRefusal, true},
      {"the first of two cookies of the name", "GET / HTTP/1.1",
       host_line + "Cookie: kestrum_token=" + std::string(32, '0') + "; kestrum_token=" + std::string(kToken) + "\r\n", 403,
       kTokenRefusal, true},
      {"a cookie of a longer name", "GET / HTTP/1.1", host_line + "Cookie: xkestrum_token=" + std::string(kToken) + "\r\n", 403,
       kTokenRefusal, true},
      {"the page's HEAD without the token", "HEAD / HTTP/1.1", host_line, 403, kTokenRefusal, true},
      {"an asset without the token", "GET /assets/a.css HTTP/1.1", host_line, 403, kTokenRefusal, true},
      {"the URL's token on a call", "POST /ipc/get_system_status" + token_query + " HTTP/1.1", host_line + json, 403, kTokenRefusal},
      {"the URL's token on the manual", "GET /manual/" + token_query + " HTTP/1.1", host_line, 403, kTokenRefusal, true},
      {"the URL's token on an escaped manual path", "GET /%6Danual/" + token_query + " HTTP/1.1", host_line, 403, kTokenRefusal,
       true},
      {"the manual's folder without the token", "GET /manual HTTP/1.1", host_line, 403, kTokenRefusal, true},
      {"a page load without the token with a body", "GET / HTTP/1.1", host_line + "Content-Length: 1\r\n", 403, kTokenRefusal,
       true},
      {"a page load without the token, from another origin", "GET / HTTP/1.1", host_line + "Origin: http://evil.example\r\n",
       403, "Forbidden: cross-origin request."},
      {"another Host", "GET / HTTP/1.1", "Host: evil.example\r\n" + cookie, 403, "Forbidden: unexpected Host header."},
      {"an escaped Host", "GET / HTTP/1.1", "Host: 127.0.0.1%3A8000\r\n" + cookie, 403, "Forbidden: unexpected Host header."},
      {"another port", "GET / HTTP/1.1", "Host: 127.0.0.1:8001\r\n" + cookie, 403},
      {"another origin", "GET / HTTP/1.1", host_line + cookie + "Origin: http://evil.example\r\n", 403,
       "Forbidden: cross-origin request."},
      {"the null origin", "GET / HTTP/1.1", host_line + cookie + "Origin: null\r\n", 403},
      {"an escaped origin", "GET / HTTP/1.1", host_line + cookie + "Origin: http://127.0.0.1%3A8000\r\n", 403},
      {"a second, other origin", "GET / HTTP/1.1",
       host_line + cookie + "Origin: http://127.0.0.1:8000\r\nOrigin: http://evil.example\r\n", 403},
      {"a call of text", "POST /ipc/x HTTP/1.1", host_line + cookie + "Content-Type: text/plain\r\n", 415,
       "Unsupported Media Type: a command's arguments are sent as application/json."},
      {"a call without a type", "POST /ipc/x HTTP/1.1", host_line + cookie, 415},
      {"a call of two types", "POST /ipc/x HTTP/1.1", host_line + cookie + json + json, 415},
      {"a stranger's call of text", "POST /ipc/x HTTP/1.1", "Host: evil.example\r\nContent-Type: text/plain\r\n", 403},
      {"PUT", "PUT /ipc/x HTTP/1.1", host_line + cookie + json, 501,
       "Not Implemented: the host serves GET, HEAD and POST only."},
      {"a lower-case post", "post /ipc/x HTTP/1.1", host_line + cookie + json, 501},
      {"OPTIONS", "OPTIONS / HTTP/1.1", host_line + cookie, 501},
      {"a stranger's PUT", "PUT /ipc/x HTTP/1.1", "Host: evil.example\r\n", 403},
      {"a GET with a body", "GET / HTTP/1.1", host_line + cookie + "Content-Length: 1\r\n", 400,
       "Bad Request: a GET or HEAD request carries no body."},
      {"a HEAD with a chunked body", "HEAD / HTTP/1.1", host_line + cookie + "Transfer-Encoding: chunked\r\n", 400},
      {"a GET of an empty body", "GET / HTTP/1.1", host_line + cookie + "Content-Length: 0\r\n", 0},
      {"a stranger's GET with a body", "GET / HTTP/1.1", "Host: evil.example\r\nContent-Length: 1\r\n", 403},
  };
  for (const Case& c : cases) {
    const Head head = head_of(c.line, c.fields);
    const auto refusal = host().judge_head(head.request, head.carries_body);
    // The handler that acts judges the whole request it runs by itself, and must come to the
    // same answer for everything but the route's rules of a head (a method not served, a
    // body where none is taken), which leave no request to run.
    if (c.status == 0 || c.status == 403 || c.status == 415) {
      const auto alone = host().refusal(whole_request(c.line, c.fields));
      EXPECT_EQ(alone.has_value(), c.status != 0) << c.what;
      if (alone) {
        EXPECT_EQ(*alone, *refusal) << c.what;
      }
    }
    if (c.status == 0) {
      EXPECT_FALSE(refusal) << c.what << ": " << refusal->text;
      continue;
    }
    ASSERT_TRUE(refusal) << c.what;
    EXPECT_EQ(refusal->status, c.status) << c.what;
    if (c.text) {
      EXPECT_EQ(refusal->text, c.text) << c.what;
    }
    EXPECT_EQ(refusal->page.has_value(), c.page) << c.what;
  }
}

// The path is what comes before the query, as the asset service reads it (a target with a
// fragment is refused by the reader).
TEST(ServedAdmission, ARequestIsRoutedByItsMethodThenItsDecodedPath) {
  struct Case {
    const char* line;
    Route route;
    const char* path;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1", Route::page, "/"},
      {"HEAD /assets/a.css HTTP/1.1", Route::page, "/assets/a.css"},
      {"GET /manual HTTP/1.1", Route::manual_folder, "/manual"},
      {"GET /manual?x HTTP/1.1", Route::manual_folder, "/manual"},
      {"GET /manual/ HTTP/1.1", Route::manual, "/manual/"},
      {"GET /manual/en.html?a=/manual/x HTTP/1.1", Route::manual, "/manual/en.html"},
      {"GET /%6danual/en.html HTTP/1.1", Route::manual, "/manual/en.html"},
      {"GET /manuals HTTP/1.1", Route::page, "/manuals"},
      {"GET /ipc/get_system_status HTTP/1.1", Route::page, "/ipc/get_system_status"},
      {"POST /ipc/get_system_status HTTP/1.1", Route::command, "/ipc/get_system_status"},
      {"POST /ipc/get_system_status?x HTTP/1.1", Route::command, "/ipc/get_system_status"},
      {"POST /manual/ HTTP/1.1", Route::command, "/manual/"},
      {"PUT / HTTP/1.1", Route::unserved, "/"},
      {"get / HTTP/1.1", Route::unserved, "/"},
  };
  for (const Case& c : cases) {
    const ServedRequest request = head_of(c.line, "Host: h\r\n").request;
    EXPECT_EQ(route_of(request), c.route) << c.line;
    EXPECT_EQ(request_path(request), c.path) << c.line;
  }
  EXPECT_TRUE(host().opened_by_printed_url(head_of("GET /?a=1&token=" + std::string(kToken) + " HTTP/1.1", "Host: h\r\n").request));
  EXPECT_FALSE(host().opened_by_printed_url(head_of("GET /manual/?token=" + std::string(kToken) + " HTTP/1.1", "Host: h\r\n").request));
}

// The refusal page's language follows the browser's Accept-Language as the page's own choice
// does: by weight, then by order; a Traditional Chinese tag passed over, a weight of 0 or one
// that is no weight refusing its tag, English when nothing else is asked for.
TEST(ServedRefusalPage, ItsLanguageIsChineseWhenTheBrowserAsksForItBeforeEnglish) {
  constexpr TextLanguage en = TextLanguage::english;
  constexpr TextLanguage zh = TextLanguage::chinese;
  struct Case {
    const char* accept_language;
    TextLanguage language;
  };
  const Case cases[] = {
      {"", en},
      {"zh-CN", zh},
      {"zh", zh},
      {"ZH-cn", zh},
      {"zh_SG", zh},
      {"zh-Hans-CN", zh},
      {"  zh-cn  ", zh},
      {"zh-TW", en},
      {"zh-Hant-HK", en},
      {"zh-HK, zh-MO", en},
      {"zh-TW, zh-CN;q=0.5", zh},
      {"fr-FR, zh;q=0.5", zh},
      {"en-US,en;q=0.9,zh-CN;q=0.8", en},
      {"zh-CN,zh;q=0.9,en;q=0.8", zh},
      {"zh-CN;q=0.8, en;q=0.9", en},
      {"en;q=0.5, zh", zh},
      {"zh;q=0.9, en;q=0.9", zh},
      {"en;q=0.9, zh;q=0.9", en},
      {"zh ; Q=0.7 , en;q=0.8", en},
      {"zh;q=1.000", zh},
      {"zh;q=0, en;q=0.1", en},
      {"zh;q=0.000", en},
      {"zh;q=1.5", en},
      {"zh;q=0.0001", en},
      {"zh;q=1.0000", en},
      {"zh;q=abc", en},
      {"zh;q=", en},
      {"*", en},
      {"de, *;q=0.5", en},
      {"zhx, chinese", en},
      {"en, zh", en},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_language(c.accept_language), c.language) << "\"" << c.accept_language << "\"";
  }
}

// What the routes answer to a page load refused for its token alone: the refusal page, 403 and
// closed, HTML of no script nor style in the browser's language, not framable, with no cookie,
// naming what to open; no service runs. Any other refusal stays a line.
TEST(ServedRefusalPage, APageLoadRefusedForItsTokenIsAnsweredWithThePageThatSaysWhatToOpen) {
  int served = 0;
  const ServedRoutes routes{host(), ServedServices{[&](std::string_view) {
                                                     ++served;
                                                     return AssetResponse{200, "text/html", "default-src 'none'", "<p>page</p>"};
                                                   },
                                                   [&](std::string_view) {
                                                     ++served;
                                                     return ManualPage{404, "text/plain", "none\n"};
                                                   },
                                                   [&](std::string, std::string) {
                                                     ++served;
                                                     return app::CommandAnswer{app::CommandAnswer::Kind::json, "{}"};
                                                   }}};
  const std::string host_line = "Host: 127.0.0.1:8000\r\n";
  const std::string old_cookie = "Cookie: kestrum_token=" + std::string(32, '0') + "\r\n";
  struct Case {
    const char* what;
    std::string line;
    std::string fields;
    const char* language;  // the page's; none: a line
    int status = 403;
  };
  const Case cases[] = {
      {"a page without the token", "GET / HTTP/1.1", host_line, "en"},
      {"an earlier start's address, in Chinese", "GET /?token=" + std::string(32, 'f') + " HTTP/1.1",
       host_line + "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8\r\n", "zh-CN"},
      {"a reload with an earlier start's cookie", "GET / HTTP/1.1", host_line + old_cookie + "Accept-Language: zh\r\n",
       "zh-CN"},
      {"the language in two fields", "GET / HTTP/1.1", host_line + "Accept-Language: fr\r\nAccept-Language: zh-Hans\r\n",
       "zh-CN"},
      {"English before Chinese", "GET / HTTP/1.1", host_line + "Accept-Language: en-US,en;q=0.9,zh-CN;q=0.8\r\n", "en"},
      {"the page's HEAD", "HEAD / HTTP/1.1", host_line + old_cookie, "en"},
      {"an asset", "GET /assets/a.css HTTP/1.1", host_line + old_cookie, "en"},
      {"a manual page", "GET /manual/en.html HTTP/1.1", host_line + old_cookie + "Accept-Language: zh-CN\r\n", "zh-CN"},
      {"the manual's folder", "GET /manual HTTP/1.1", host_line, "en"},
      {"a call", "POST /ipc/get_system_status HTTP/1.1",
       host_line + old_cookie + "Content-Type: application/json\r\nContent-Length: 2\r\n", nullptr},
      {"another Host", "GET / HTTP/1.1", "Host: evil.example\r\n", nullptr},
      {"another origin", "GET / HTTP/1.1", host_line + "Origin: http://127.0.0.1:8001\r\n", nullptr},
      {"the printed address", "GET /?token=" + std::string(kToken) + " HTTP/1.1", host_line + "Accept-Language: zh\r\n",
       nullptr, 200},
  };
  for (const Case& c : cases) {
    served = 0;
    const Exchange exchange = routes.handle(whole_request(c.line, c.fields));
    const auto& answer = exchange.answer;
    EXPECT_EQ(answer.result_int(), static_cast<unsigned>(c.status)) << c.what;
    if (c.status == 200) {
      EXPECT_EQ(served, 1) << c.what;
      EXPECT_EQ(answer.count(http::field::set_cookie), 1u) << c.what;
      continue;
    }
    EXPECT_EQ(served, 0) << c.what;
    EXPECT_TRUE(exchange.close) << c.what;
    EXPECT_EQ(answer.count(http::field::set_cookie), 0u) << c.what;
    if (!c.language) {
      EXPECT_EQ(answer[http::field::content_type], "text/plain") << c.what;
      EXPECT_TRUE(answer.body().starts_with("Forbidden: ")) << c.what << ": " << answer.body();
      continue;
    }
    const std::string& page = answer.body();
    EXPECT_EQ(answer[http::field::content_type], "text/html; charset=utf-8") << c.what;
    EXPECT_EQ(answer[http::field::content_language], c.language) << c.what;
    EXPECT_EQ(answer["X-Frame-Options"], "DENY") << c.what;
    const std::string policy(answer["Content-Security-Policy"]);
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << c.what << ": " << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << c.what << ": " << policy;
    EXPECT_EQ(answer[http::field::cache_control], "no-store") << c.what;
    EXPECT_NE(page.find("<html lang=\"" + std::string(c.language) + "\">"), std::string::npos) << c.what << ":\n" << page;
    for (const char* named : {"<code>kestrum-studio --serve</code>", "<code>make run</code>",
                              "<code>KESTRUM Studio is serving http://127.0.0.1:8000/?token=…</code>"}) {
      EXPECT_NE(page.find(named), std::string::npos) << c.what << " names " << named << ":\n" << page;
    }
    EXPECT_EQ(page.find(std::string(kToken)), std::string::npos) << c.what << " shows the token";
    EXPECT_EQ(page.find("<script"), std::string::npos) << c.what;
    EXPECT_EQ(page.find("<style"), std::string::npos) << c.what;
    EXPECT_EQ(page.find("请打开") != std::string::npos, std::string_view(c.language) == "zh-CN") << c.what << ":\n" << page;
  }
}

}  // namespace
}  // namespace kestrum::shell
