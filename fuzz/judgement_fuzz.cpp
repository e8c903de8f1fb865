// libFuzzer target of the served host's judgement against what runs each request, through the
// front's own connection path and the host's own routes: the input is what one client sends on
// one loopback connection, in pieces whose size its first byte gives. The front reads it as it
// reads every client, judges each head with the host's judge and hands each whole request it
// admitted to the host's routes (served_routes.hpp), on services of the target's own: the
// page's and the commands' say what they were asked, the manual's is the host's own on a
// temporary folder. For every request run, the handler must get the judged head's route, path,
// method, target, Host, Origin, Cookie and Content-Type, and the one service its route names
// must run on the judged head's target, path or command name (the manual's folder and a path
// outside /ipc/ run none); the answers must come one per request run, in order, no HEAD answer
// may carry a body, and a closing answer (every refusal's) must be the last thing the
// connection carries. The host's token and address are fixed, so that inputs can carry them.
// Its socket calls, the tests' client's, are retried when a signal (libFuzzer's timers)
// interrupts them.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

void require(bool holds) {
  if (!holds) std::abort();
}

void require_call(bool done, const char* what) {
  if (done) return;
  std::perror(what);
  std::abort();
}

using Texts = std::vector<std::string>;

Texts owned(const std::vector<std::string_view>& views) { return Texts(views.begin(), views.end()); }

// What the host acts on, copied out of a request: its route, the path its handler reads, and
// what admits it.
struct Reading {
  Route route;
  std::string path;
  std::string asset_path;
  std::string method;
  std::string target;
  Texts hosts;
  Texts origins;
  Texts cookies;
  Texts content_types;
  std::optional<std::string> query_token;
  bool operator==(const Reading&) const = default;
};

Reading reading_of(const ServedRequest& request) {
  const kestrum::shell::Credentials credentials = kestrum::shell::credentials_of(request);
  return Reading{kestrum::shell::route_of(request),
                 kestrum::shell::request_path(request),
                 std::string(kestrum::shell::uri_path(request.target())),
                 std::string(request.method_string()),
                 std::string(request.target()),
                 owned(credentials.hosts),
                 owned(credentials.origins),
                 owned(credentials.cookies),
                 owned(credentials.content_types),
                 credentials.query_token ? std::optional<std::string>(*credentials.query_token) : std::nullopt};
}

// A service that ran, and what it was given.
struct Served {
  Route route;
  std::string given;
  bool operator==(const Served&) const = default;
};

// The service a judged head's request must run, if any.
std::optional<Served> service_of(const Reading& judged, const std::string& body) {
  switch (judged.route) {
    case Route::page:
      return Served{Route::page, judged.target};
    case Route::manual:
      return Served{Route::manual, judged.path};
    case Route::command:
      if (judged.path.starts_with("/ipc/") && judged.path.size() > 5) {
        return Served{Route::command, judged.path.substr(5) + "\n" + body};
      }
      return std::nullopt;
    case Route::manual_folder:
    case Route::unserved:
      return std::nullopt;
  }
  return std::nullopt;
}

// What has happened on the connection of the input being run.
struct Ledger {
  std::mutex lock;
  std::deque<Reading> admitted;      // heads admitted whose request has not run yet, in order
  std::size_t judged = 0;            // heads the judge saw
  std::optional<bool> refused_head;  // the judge refused a head: whether a HEAD's
  std::vector<bool> run_heads;       // each request run: whether a HEAD
  std::vector<Served> served;        // by the request being run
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

const kestrum::shell::ServedRoutes& routes() {
  static const ManualFolder folder;
  static const kestrum::shell::ServedRoutes host{
      Admission{"0123456789abcdef", "127.0.0.1:8", "http://127.0.0.1:8"},
      kestrum::shell::ServedServices{
          [](std::string_view target) {
            note_served({Route::page, std::string(target)});
            return kestrum::shell::AssetResponse{200, "text/html", "default-src 'none'", "<p>page</p>\n"};
          },
          [](std::string_view path) {
            note_served({Route::manual, std::string(path)});
            return kestrum::shell::open_manual_page(folder.root, path);
          },
          [](std::string name, std::string arguments) {
            note_served({Route::command, name + "\n" + arguments});
            return kestrum::app::CommandAnswer{kestrum::app::CommandAnswer::Kind::json, "{}"};
          }}};
  return host;
}

// Runs on a worker: the request must be the judged head's and run the service its route names;
// its answer is marked with its place among the requests run.
Exchange run(ServedRequest request) {
  const Reading running = reading_of(request);
  const std::string body = request.body();
  Reading judged;
  {
    std::lock_guard held(ledger().lock);
    require(!ledger().admitted.empty());
    judged = std::move(ledger().admitted.front());
    ledger().admitted.pop_front();
    require(running == judged);
    ledger().served.clear();
  }
  Exchange exchange = routes().handle(std::move(request));
  std::lock_guard held(ledger().lock);
  const std::optional<Served> expected = service_of(judged, body);
  require(ledger().served.size() == (expected ? 1u : 0u));
  if (expected) require(ledger().served.front() == *expected);
  if (judged.route == Route::manual_folder) require(exchange.answer.result_int() == 301);
  if (judged.route == Route::command && !expected) require(exchange.answer.result_int() == 404);
  exchange.answer.set("X-Run", std::to_string(ledger().run_heads.size()));
  ledger().run_heads.push_back(judged.method == "HEAD");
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
          ++ledger().judged;
          if (refusal) {
            ledger().refused_head = head.method() == boost::beast::http::verb::head;
          } else {
            ledger().admitted.push_back(reading_of(head));
          }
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

std::size_t number_after(std::string_view head, std::string_view name) {
  const std::size_t at = head.find(name);
  if (at == std::string_view::npos) return 0;
  return std::strtoull(std::string(head.substr(at + name.size(), 20)).c_str(), nullptr, 10);
}

// Whether a refused request was a HEAD, where that can be told without reading the bytes as
// the front does: a head the judge refused, a request whose body was refused after its head was
// admitted, or the connection's first request, which begins the input once the empty lines
// before it are skipped. Otherwise none.
std::optional<bool> refused_head(const Ledger& seen, std::string_view input) {
  if (seen.refused_head) return seen.refused_head;
  if (!seen.admitted.empty()) return seen.admitted.front().method == "HEAD";
  if (seen.judged > 0) return std::nullopt;
  while (input.starts_with("\r\n")) input.remove_prefix(2);
  return input.starts_with("HEAD ");
}

// The answers the front sent, against the requests run: each run request's answer in its turn,
// its body whole but none for a HEAD; a refusal's, and any closing answer, last.
void check_answers(std::string_view received, const Ledger& seen, std::string_view input) {
  std::size_t run = 0;
  while (!received.empty()) {
    const std::size_t head_end = received.find("\r\n\r\n");
    require(head_end != std::string_view::npos);
    const std::string_view head = received.substr(0, head_end + 2);
    require(head.starts_with("HTTP/1.1 "));
    received.remove_prefix(head_end + 4);
    if (head.starts_with("HTTP/1.1 100 ")) continue;
    const std::size_t length = number_after(head, "\r\nContent-Length: ");
    const bool closing = head.find("\r\nConnection: close\r\n") != std::string_view::npos;
    std::optional<bool> head_only;
    if (head.find("\r\nX-Run: ") != std::string_view::npos) {
      require(number_after(head, "\r\nX-Run: ") == run && run < seen.run_heads.size());
      head_only = seen.run_heads[run++];
    } else {
      require(closing);
      head_only = refused_head(seen, input);
    }
    if (closing) {
      require(head_only ? received.size() == (*head_only ? 0 : length)
                        : received.empty() || received.size() == length);
      received = {};
    } else {
      const std::size_t body = *head_only ? 0 : length;
      require(received.size() >= body);
      received.remove_prefix(body);
    }
  }
  require(run == seen.run_heads.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] == 0 ? size : data[0] % 64 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    std::lock_guard held(ledger().lock);
    ledger().admitted.clear();
    ledger().judged = 0;
    ledger().refused_head.reset();
    ledger().run_heads.clear();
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
  check_answers(received, ledger(), bytes);
  return 0;
}
