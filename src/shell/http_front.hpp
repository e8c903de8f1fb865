// The loopback server's connections, read and written asynchronously on one I/O thread so that
// a slow or idle client holds a socket and nothing more: a request must complete its header
// block within a total deadline (not a deadline per read), its body within another, an idle
// keep-alive connection is closed soon, and only a whole request, cut out by its framing, goes
// to a worker, which answers it from memory. Framing that could be read two ways is refused
// before any worker sees it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace kestrum::shell {

struct FrontLimits {
  // From the first byte of a request to the end of its header block.
  std::chrono::milliseconds header_deadline{std::chrono::seconds(5)};
  // From an accepted connection or the end of the last answer to the first byte of a request.
  std::chrono::milliseconds idle_timeout{std::chrono::seconds(5)};
  // From the end of the header block to the end of the body.
  std::chrono::milliseconds body_deadline{std::chrono::seconds(30)};
  // For writing one whole answer.
  std::chrono::milliseconds write_deadline{std::chrono::seconds(30)};
  std::size_t max_header_bytes = 64u << 10;
  std::size_t max_body_bytes = 64u << 20;
  std::size_t max_requests_per_connection = 1000;
  std::size_t workers = 8;
};

struct Peer {
  std::string remote_ip;
  int remote_port = 0;
  std::string local_ip;
  int local_port = 0;
};

// What a worker makes of one whole request: the answer's bytes, and whether the connection
// ends after them.
struct Exchange {
  std::string response;
  bool close = false;
};

// Runs on a worker thread. `last` says the connection ends after this answer.
using RequestHandler = std::function<Exchange(std::string request, bool last, const Peer& peer)>;

// Why the front could not bind or listen: the operating system's text.
struct ListenError {
  std::string message;
  friend bool operator==(const ListenError&, const ListenError&) = default;
};

class HttpFront {
 public:
  // Binds 127.0.0.1:`port` (a free port when 0) and listens; answers the error when it
  // cannot. `oversized_body` is the JSON text answered with 413 to a body over the limit.
  static std::expected<std::unique_ptr<HttpFront>, ListenError> listen(std::uint16_t port, FrontLimits limits,
                                                                       RequestHandler handler,
                                                                       std::string oversized_body);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  std::uint16_t port() const;
  // Starts accepting on the front's own threads; returns at once.
  void start();

  struct State;

 private:
  explicit HttpFront(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace kestrum::shell
