// libFuzzer target of the served host's judgement against what runs each request, through the
// front's own connection path: the input is what one client sends on one loopback connection,
// in pieces whose size its first byte gives. The front reads it as it reads every client,
// judges each head with the host's judge and hands each whole request it admitted to a
// handler, which judges it again and routes it as the host does. For every request handed on,
// the route, the path, the method, target, Host, Origin, Cookie and Content-Type that run must
// be the judged head's, and the handler must admit it; the answers must come one per request
// run, in order, and a closing answer (every refusal's) must be the last thing the connection
// carries. The host's token and address are fixed, so that inputs can carry them.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/http_front.hpp"
#include "shell/percent_decode.hpp"
#include "shell/served_admission.hpp"

namespace {

using kestrum::shell::Admission;
using kestrum::shell::Exchange;
using kestrum::shell::FrontLimits;
using kestrum::shell::HttpFront;
using kestrum::shell::Refusal;
using kestrum::shell::Route;
using kestrum::shell::ServedRequest;
using namespace std::chrono_literals;

const Admission& admission() {
  static const Admission host{"0123456789abcdef", "127.0.0.1:8", "http://127.0.0.1:8"};
  return host;
}

void require(bool holds) {
  if (!holds) std::abort();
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

// The heads admitted on the connection of the input being run, in order, and the requests run.
struct Ledger {
  std::mutex lock;
  std::deque<Reading> judged;
  std::size_t run = 0;
};

Ledger& ledger() {
  static Ledger shared;
  return shared;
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
        0, limits,
        [](ServedRequest request) {
          const Reading running = reading_of(request);
          {
            std::lock_guard held(ledger().lock);
            require(!ledger().judged.empty());
            require(running == ledger().judged.front());
            ledger().judged.pop_front();
            ++ledger().run;
          }
          require(!admission().refusal(request));
          Exchange exchange;
          exchange.answer.result(200);
          return exchange;
        },
        [](const ServedRequest& head, bool carries_body) -> std::optional<Refusal> {
          auto refusal = admission().judge_head(head, carries_body);
          if (!refusal) {
            std::lock_guard held(ledger().lock);
            ledger().judged.push_back(reading_of(head));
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

int connect_front() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  require(fd >= 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(front_port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connecting to the front");
    std::abort();
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Everything the front sends until it closes; it must close well within its deadlines.
std::string read_until_closed(int fd) {
  std::string received;
  const auto until = std::chrono::steady_clock::now() + 8s;
  for (;;) {
    require(std::chrono::steady_clock::now() < until);
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 100) <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return received;
    received.append(chunk, static_cast<std::size_t>(got));
  }
}

std::size_t content_length(std::string_view head) {
  const std::size_t at = head.find("\r\nContent-Length: ");
  if (at == std::string_view::npos) return 0;
  return std::strtoull(std::string(head.substr(at + 18, 20)).c_str(), nullptr, 10);
}

// The answers the front sent: the count of those that ran a request (empty bodies, from the
// handler above). A closing answer ends what the connection carries, its body (none for a
// HEAD) included.
std::size_t answers_run(std::string_view received) {
  std::size_t run = 0;
  while (!received.empty()) {
    const std::size_t head_end = received.find("\r\n\r\n");
    require(head_end != std::string_view::npos);
    const std::string_view head = received.substr(0, head_end + 2);
    require(head.starts_with("HTTP/1.1 "));
    received.remove_prefix(head_end + 4);
    if (head.starts_with("HTTP/1.1 100 ")) continue;
    const std::size_t length = content_length(head);
    if (head.find("\r\nConnection: close\r\n") != std::string_view::npos) {
      require(received.empty() || received.size() == length);
      return run + (head.starts_with("HTTP/1.1 200 ") ? 1 : 0);
    }
    require(head.starts_with("HTTP/1.1 200 ") && length == 0);
    ++run;
  }
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] == 0 ? size : data[0] % 64 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    std::lock_guard held(ledger().lock);
    ledger().judged.clear();
    ledger().run = 0;
  }
  const int fd = connect_front();
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::string_view part = bytes.substr(at, piece);
    // The front may have closed after a refusal: what is left is not sent.
    if (::send(fd, part.data(), part.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(part.size())) break;
  }
  ::shutdown(fd, SHUT_WR);
  const std::string received = read_until_closed(fd);
  ::close(fd);
  const std::size_t answered = answers_run(received);
  std::lock_guard held(ledger().lock);
  require(answered == ledger().run);
  return 0;
}
