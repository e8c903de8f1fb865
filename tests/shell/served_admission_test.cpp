// Who the loopback host lets in, judged on the one parse of a request's head: the served Host,
// every Origin the served one, the token from the cookie (from the query for the page alone),
// all compared as sent; a JSON type for a call, no body where none is taken, and no method but
// GET, HEAD and POST.
#include <gtest/gtest.h>

#include "shell/request_reader.hpp"
#include "shell/served_admission.hpp"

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
  };
  const Case cases[] = {
      {"the page with the cookie", "GET / HTTP/1.1", host_line + cookie, 0},
      {"the page of the printed URL", "GET /" + token_query + " HTTP/1.1", host_line, 0},
      {"the page's HEAD", "HEAD /index.html HTTP/1.1", host_line + cookie, 0},
      {"a call", "POST /ipc/get_system_status HTTP/1.1", host_line + cookie + json + "Content-Length: 2\r\n", 0},
      {"a call of another path, judged as a call", "POST /elsewhere HTTP/1.1", host_line + cookie + json, 0},
      {"the cookie among others", "GET / HTTP/1.1", host_line + "Cookie: a=b;  kestrum_token=" + std::string(kToken) + "\r\n", 0},
      {"the cookie in a second header", "GET / HTTP/1.1", host_line + "Cookie: a=b\r\n" + cookie, 0},
      {"the served origin", "GET / HTTP/1.1", host_line + cookie + "Origin: http://127.0.0.1:8000\r\n", 0},
      {"no cookie", "GET / HTTP/1.1", host_line, 403, "Forbidden: open the URL printed at start-up."},
      {"a wrong token", "GET /?token=" + std::string(32, 'f') + " HTTP/1.1", host_line, 403},
      {"an escaped token", "GET /?token=%30" + std::string(kToken.substr(1)) + " HTTP/1.1", host_line, 403},
      {"the first of two cookies of the name", "GET / HTTP/1.1",
       host_line + "Cookie: kestrum_token=" + std::string(32, '0') + "; kestrum_token=" + std::string(kToken) + "\r\n", 403},
      {"a cookie of a longer name", "GET / HTTP/1.1", host_line + "Cookie: xkestrum_token=" + std::string(kToken) + "\r\n", 403},
      {"the URL's token on a call", "POST /ipc/get_system_status" + token_query + " HTTP/1.1", host_line + json, 403},
      {"the URL's token on the manual", "GET /manual/" + token_query + " HTTP/1.1", host_line, 403},
      {"the URL's token on an escaped manual path", "GET /%6Danual/" + token_query + " HTTP/1.1", host_line, 403},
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

}  // namespace
}  // namespace kestrum::shell
