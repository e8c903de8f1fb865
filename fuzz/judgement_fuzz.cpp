// libFuzzer target of the served host's judgement against what runs each request, through the
// front's own connection path and the host's own routes: the input is what one client sends on
// one loopback connection, in pieces whose size its first byte gives. The front reads it as it
// reads every client, judges each head with the host's judge and hands each whole request it
// admitted to the host's routes (served_routes.hpp), on services of the target's own: the page's
// and the commands' say what they were asked, the manual's is the host's own on a temporary
// folder. The target reads the bytes sent on its own, apart from the host's reading: where each
// request begins, its line's method and target, the target's path before the query (as sent,
// which the page's assets read, and percent-decoded, which the routes read), the query's token
// and each request's body (the header fields it takes as Beast parsed them). By that reading
// every head judged must be the one sent in its place, none may have a '#' in its target (the
// host refuses a fragment, so that a path and a query cannot be read two ways), and the judge
// must let in exactly the heads the host's rules let in; each request run must be its judged
// head with the body sent, run the one service its route names on the path, target or command
// name read here (the manual's folder and a path outside /ipc/ run none), be let in again by its
// handler, and have the cookie set only when it is the page with the token in its query. The
// answers must come one per request run, in order, no HEAD answer may carry a body (nor the
// refusal of a HEAD, whichever request of the connection it is), and a closing answer (every
// refusal's) must be the last thing the connection carries. The host's token and address are
// fixed, so that inputs can carry them. Its socket calls, the tests' client's, are retried when
// a signal (libFuzzer's timers) interrupts them.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/ascii_case.hpp"
#include "base/utf8.hpp"
#include "shell/http_front.hpp"
#include "shell/manual_files.hpp"
#include "shell/percent_decode.hpp"
#include "shell/served_admission.hpp"
#include "shell/served_routes.hpp"
#include "tests/shell/http_client.hpp"

namespace {

using kestrum::shell::Admission;
using kestrum::shell::Exchange;
using kestrum::shell::FrontLimits;
using kestrum::shell::HttpFront;
using kestrum::shell::Refusal;
using kestrum::shell::Route;
using kestrum::shell::ServedRequest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
constexpr std::size_t npos = std::string_view::npos;

constexpr std::string_view kToken = "0123456789abcdef";
constexpr std::string_view kAddress = "127.0.0.1:8";
constexpr std::string_view kOrigin = "http://127.0.0.1:8";

void require(bool holds) {
  if (!holds) std::abort();
}

void require_call(bool done, const char* what) {
  if (done) return;
  std::perror(what);
  std::abort();
}

using Texts = std::vector<std::string>;

// The values of a head's fields of that name (in any letter case), in the order sent.
Texts values_of(const ServedRequest& head, std::string_view name) {
  Texts values;
  for (const auto& field : head) {
    if (kestrum::base::equals_ignoring_ascii_case(field.name_string(), name)) values.emplace_back(field.value());
  }
  return values;
}

// A head's line and fields, each as parsed.
std::string head_text(const ServedRequest& head) {
  std::string text = std::string(head.method_string()) + ' ' + std::string(head.target()) + ' ' +
                     std::to_string(head.version()) + '\n';
  for (const auto& field : head) text += std::string(field.name_string()) + ':' + std::string(field.value()) + '\n';
  return text;
}

// The value of the first pair in `text` named `name`, the pairs split at `separator` and each
// read after its leading spaces.
std::optional<std::string> first_value(std::string_view text, char separator, std::string_view name) {
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(separator, at), text.size());
    std::string_view pair = text.substr(at, end - at);
    pair.remove_prefix(std::min(pair.find_first_not_of(' '), pair.size()));
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    at = end + 1;
  }
  return std::nullopt;
}

// "%" and two hex digits is that byte; anything else stays. Invalid UTF-8 in the bytes decoded
// is then repaired as everywhere in the host.
std::string percent_decoded(std::string_view text) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size(); ++at) {
    unsigned char byte = 0;
    const char* digits = text.data() + at + 1;
    if (text[at] == '%' && text.size() - at > 2 && std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
      bytes += static_cast<char>(byte);
      at += 2;
    } else {
      bytes += text[at];
    }
  }
  return kestrum::base::to_utf8_lossy(bytes);
}

// A request as this target reads it from its line: the method and the target the two spaces
// separate, and of the target the path before its first '?' and the first token of the query.
struct Reading {
  std::string method;
  std::string target;
  bool fragment = false;   // a '#' anywhere in the target, which the host must refuse
  std::string asset_path;  // as sent
  std::string path;        // percent-decoded
  std::optional<std::string> query_token;
  Route route = Route::unserved;
};

Reading read_request_line(std::string_view line) {
  const std::size_t space = line.find(' ');
  require(space != npos);
  const std::size_t target_end = line.find(' ', space + 1);
  require(target_end != npos);
  Reading reading;
  reading.method = line.substr(0, space);
  reading.target = line.substr(space + 1, target_end - space - 1);
  const std::string_view target = reading.target;
  reading.fragment = target.find('#') != npos;
  const std::size_t query = target.find('?');
  reading.asset_path = target.substr(0, query);
  reading.path = percent_decoded(reading.asset_path);
  if (query != npos) reading.query_token = first_value(target.substr(query + 1), '&', "token");
  if (reading.method == "POST") {
    reading.route = Route::command;
  } else if (reading.method == "GET" || reading.method == "HEAD") {
    reading.route = reading.path == "/manual"              ? Route::manual_folder
                    : reading.path.starts_with("/manual/") ? Route::manual
                                                           : Route::page;
  }
  return reading;
}

// One Content-Type, application/json in any letter case after blanks, then nothing but blanks
// or its parameters.
bool is_json_type(const Texts& types) {
  constexpr std::string_view kJson = "application/json";
  if (types.size() != 1) return false;
  std::string_view type = types.front();
  type.remove_prefix(std::min(type.find_first_not_of(" \t"), type.size()));
  if (!kestrum::base::equals_ignoring_ascii_case(type.substr(0, kJson.size()), kJson)) return false;
  const std::size_t after = type.find_first_not_of(" \t", kJson.size());
  return after == npos || type[after] == ';';
}

// Whether the host's rules let a head in: one Host, the served address; every Origin the
// served origin; the token, as the first "kestrum_token" pair of the cookies carries it or, for
// the page alone, the query; a command's arguments typed as JSON; a method served; and a body
// only on a command. Every value as sent.
bool admissible(const Reading& reading, const ServedRequest& head, bool carries_body) {
  if (values_of(head, "Host") != Texts{std::string(kAddress)}) return false;
  for (const std::string& origin : values_of(head, "Origin")) {
    if (origin != kOrigin) return false;
  }
  std::optional<std::string> cookie;
  for (const std::string& header : values_of(head, "Cookie")) {
    if ((cookie = first_value(header, ';', kestrum::shell::kTokenCookie))) break;
  }
  const bool by_query = reading.route == Route::page && reading.query_token == kToken;
  if (!by_query && cookie != kToken) return false;
  switch (reading.route) {
    case Route::command:
      return is_json_type(values_of(head, "Content-Type"));
    case Route::unserved:
      return false;
    default:
      return !carries_body;
  }
}

// A service that ran: the route it serves, the path it reads and what else it was given.
struct Served {
  Route route;
  std::string path;
  std::string given;
  bool operator==(const Served&) const = default;
};

// The service a request must run, as this target reads it, if any.
std::optional<Served> service_of(const Reading& reading, const std::string& body) {
  switch (reading.route) {
    case Route::page:
      return Served{Route::page, reading.asset_path, reading.target};
    case Route::manual:
      return Served{Route::manual, reading.path, {}};
    case Route::command:
      if (reading.path.starts_with("/ipc/") && reading.path.size() > 5) {
        return Served{Route::command, reading.path.substr(5), body};
      }
      return std::nullopt;
    case Route::manual_folder:
    case Route::unserved:
      return std::nullopt;
  }
  return std::nullopt;
}

// Where the request at or after `at` begins: the empty lines a client may send between
// requests are skipped.
std::size_t request_start(std::string_view input, std::size_t at) {
  while (input.substr(at, 2) == "\r\n") at += 2;
  return at;
}

// A body as sent from `at`, and where it ends: a chunked one read chunk by chunk (their
// extensions skipped) up to the last chunk and the blank line after it; any other the
// `length` bytes the handler was given.
struct Body {
  std::string bytes;
  std::size_t end;
};

Body body_sent(std::string_view input, std::size_t at, bool chunked, std::size_t length) {
  if (!chunked) {
    require(input.size() - at >= length);
    return Body{std::string(input.substr(at, length)), at + length};
  }
  Body body{{}, at};
  for (;;) {
    const std::size_t line_end = input.find("\r\n", body.end);
    require(line_end != npos);
    std::size_t size = 0;
    require(std::from_chars(input.data() + body.end, input.data() + line_end, size, 16).ec == std::errc());
    body.end = line_end + 2;
    if (size == 0) {
      require(input.substr(body.end, 2) == "\r\n");
      body.end += 2;
      return body;
    }
    require(input.size() - body.end >= size + 2 && input.substr(body.end + size, 2) == "\r\n");
    body.bytes += input.substr(body.end, size);
    body.end += size + 2;
  }
}

// A head the judge saw, and a request that ran.
struct Judged {
  ServedRequest head;
  bool carries_body;
  bool admitted;
};
struct Run {
  ServedRequest request;
  std::vector<Served> served;
  unsigned status;
  bool refused;
  bool sets_cookie;
};

// What has happened on the connection of the input being run.
struct Ledger {
  std::mutex lock;
  std::vector<Judged> judged;  // in order
  std::vector<Run> runs;       // in order
  std::vector<Served> served;  // by the request being run
};

Ledger& ledger() {
  static Ledger shared;
  return shared;
}

void note_served(Served served) {
  std::lock_guard held(ledger().lock);
  ledger().served.push_back(std::move(served));
}

// The manual's folder, laid out once and removed when the target ends.
struct ManualFolder {
  fs::path root;
  ManualFolder() {
    char name[] = "/tmp/judgement-fuzz-XXXXXX";
    require_call(::mkdtemp(name) != nullptr, "making the manual's folder");
    root = name;
    fs::create_directories(root / "manual" / "guide");
    for (const char* page : {"manual/index.html", "manual/en.html", "manual/manual.css", "manual/guide/index.html"}) {
      std::ofstream(root / page) << "<p>" << page << "</p>\n";
    }
  }
  ~ManualFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// The page's service notes the path that the host's asset service reads of its target.
const kestrum::shell::ServedRoutes& routes() {
  static const ManualFolder folder;
  static const kestrum::shell::ServedRoutes host{
      Admission{std::string(kToken), std::string(kAddress), std::string(kOrigin)},
      kestrum::shell::ServedServices{
          [](std::string_view target) {
            note_served({Route::page, std::string(kestrum::shell::uri_path(target)), std::string(target)});
            return kestrum::shell::AssetResponse{200, "text/html", "default-src 'none'", "<p>page</p>\n"};
          },
          [](std::string_view path) {
            note_served({Route::manual, std::string(path), {}});
            return kestrum::shell::open_manual_page(folder.root, path);
          },
          [](std::string name, std::string arguments) {
            note_served({Route::command, std::move(name), std::move(arguments)});
            return kestrum::app::CommandAnswer{kestrum::app::CommandAnswer::Kind::json, "{}"};
          }}};
  return host;
}

// Runs on a worker: what the request ran is noted, and its answer marked with its place among
// the requests run.
Exchange run(ServedRequest request) {
  ServedRequest sent = request;
  {
    std::lock_guard held(ledger().lock);
    ledger().served.clear();
  }
  Exchange exchange = routes().handle(std::move(request));
  std::lock_guard held(ledger().lock);
  exchange.answer.set("X-Run", std::to_string(ledger().runs.size()));
  ledger().runs.push_back(Run{std::move(sent), std::exchange(ledger().served, {}), exchange.answer.result_int(),
                              exchange.close, exchange.answer.count(boost::beast::http::field::set_cookie) > 0});
  return exchange;
}

// One front for every input, with small limits that short inputs reach, and deadlines short
// enough that an input cut anywhere ends soon.
std::uint16_t front_port() {
  static const std::unique_ptr<HttpFront> front = [] {
    FrontLimits limits;
    limits.max_header_bytes = 1024;
    limits.max_body_bytes = 512;
    limits.max_header_fields = 16;
    limits.header_deadline = limits.idle_timeout = limits.body_deadline = limits.write_stall = 2s;
    limits.linger_timeout = 1s;
    limits.workers = 2;
    auto front = HttpFront::listen(
        0, limits, run,
        [](const ServedRequest& head, bool carries_body) -> std::optional<Refusal> {
          auto refusal = routes().admission.judge_head(head, carries_body);
          std::lock_guard held(ledger().lock);
          ledger().judged.push_back(Judged{head, carries_body, !refusal});
          return refusal;
        },
        "\"too large\"");
    require(front.has_value());
    (*front)->start();
    return std::move(*front);
  }();
  return front->port();
}

// The tests' own loopback client calls, which outlast signals (libFuzzer's timers among them).
int connect_front() {
  const int fd = kestrum::testing::connect_loopback(front_port());
  require_call(fd >= 0, "connecting to the front");
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Everything the front sends until it closes; it must close well within its deadlines.
std::string read_until_closed(int fd) {
  constexpr std::string_view kStillOpen = "<still open>";
  std::string received = kestrum::testing::read_until_closed(fd, 8s);
  require(!received.ends_with(kStillOpen));
  return received;
}

// Of the connection's requests as read from the bytes sent: whether each request run was a
// HEAD, and whether the one after them, which a refusal answers, is.
struct Heads {
  std::vector<bool> run;
  bool refused = false;
};

// Reads the requests from the bytes sent, one after another, and holds the judge and the
// handlers to that reading: each judged head is the one sent in its place, let in exactly when
// the host's rules let it in, and every request run but perhaps the last is one let in, with
// its judged head and the body sent, run as its reading says.
Heads check_requests(std::string_view input, const Ledger& seen) {
  require(seen.runs.size() <= seen.judged.size() && seen.judged.size() <= seen.runs.size() + 1);
  Heads heads;
  std::size_t at = 0;
  for (std::size_t k = 0; k < seen.judged.size(); ++k) {
    at = request_start(input, at);
    const std::size_t line_end = input.find("\r\n", at);
    const std::size_t head_end = input.find("\r\n\r\n", at);
    require(line_end != npos && head_end != npos);
    const Reading reading = read_request_line(input.substr(at, line_end - at));
    const Judged& judged = seen.judged[k];
    require(judged.head.method_string() == reading.method && judged.head.target() == reading.target);
    require(!reading.fragment);
    require(judged.admitted == admissible(reading, judged.head, judged.carries_body));
    // The last head judged may have been refused, or its body never came whole.
    if (k == seen.runs.size()) break;
    const Run& run = seen.runs[k];
    require(judged.admitted && head_text(run.request) == head_text(judged.head));
    const Body body = body_sent(input, head_end + 4, !values_of(judged.head, "Transfer-Encoding").empty(),
                                run.request.body().size());
    require(run.request.body() == body.bytes);
    const std::optional<Served> expected = service_of(reading, body.bytes);
    require(run.served.size() == (expected ? 1u : 0u));
    if (expected) require(run.served.front() == *expected);
    require(!run.refused);
    if (reading.route == Route::manual_folder) require(run.status == 301);
    if (reading.route == Route::command && !expected) require(run.status == 404);
    require(run.sets_cookie == (reading.route == Route::page && reading.query_token == kToken));
    heads.run.push_back(reading.method == "HEAD");
    at = body.end;
  }
  heads.refused = input.substr(request_start(input, at)).starts_with("HEAD ");
  return heads;
}

std::size_t number_after(std::string_view head, std::string_view name) {
  const std::size_t at = head.find(name);
  if (at == npos) return 0;
  return std::strtoull(std::string(head.substr(at + name.size(), 20)).c_str(), nullptr, 10);
}

// The answers the front sent, against the requests run: each run request's answer in its turn,
// its body whole but none for a HEAD; a refusal's, and any closing answer, last, with no body
// for a HEAD either.
void check_answers(std::string_view received, const Heads& heads) {
  std::size_t run = 0;
  while (!received.empty()) {
    const std::size_t head_end = received.find("\r\n\r\n");
    require(head_end != npos);
    const std::string_view head = received.substr(0, head_end + 2);
    require(head.starts_with("HTTP/1.1 "));
    received.remove_prefix(head_end + 4);
    if (head.starts_with("HTTP/1.1 100 ")) continue;
    const bool closing = head.find("\r\nConnection: close\r\n") != npos;
    bool head_only = heads.refused;
    if (head.find("\r\nX-Run: ") != npos) {
      require(number_after(head, "\r\nX-Run: ") == run && run < heads.run.size());
      head_only = heads.run[run++];
    } else {
      require(closing);
    }
    const std::size_t body = head_only ? 0 : number_after(head, "\r\nContent-Length: ");
    if (closing) {
      require(received.size() == body);
      received = {};
    } else {
      require(received.size() >= body);
      received.remove_prefix(body);
    }
  }
  require(run == heads.run.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] == 0 ? size : data[0] % 64 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    std::lock_guard held(ledger().lock);
    ledger().judged.clear();
    ledger().runs.clear();
    ledger().served.clear();
  }
  const int fd = connect_front();
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    // The front may have closed after a refusal: what is left is not sent.
    if (!kestrum::testing::send_all(fd, bytes.substr(at, piece))) break;
  }
  ::shutdown(fd, SHUT_WR);
  const std::string received = read_until_closed(fd);
  ::close(fd);
  std::lock_guard held(ledger().lock);
  check_answers(received, check_requests(bytes, ledger()));
  return 0;
}
