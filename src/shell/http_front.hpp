// The loopback server's connections, read and written asynchronously on one I/O thread so that
// a slow or idle client holds a socket and nothing more: a request must complete its header
// block within a total deadline (not a deadline per read), its body within another, an idle
// keep-alive connection is closed soon, and only a whole request, cut out by its framing, goes
// to a worker, which answers it from memory, or with a file the front then sends in bounded
// pieces. Framing that could be read two ways is refused before any worker sees it, and the
// host judges each header block before any of its body is waited for.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_descriptor.hpp"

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

// An answer's body that is a file: the front reads `length` bytes of it from the start, one
// bounded piece at a time, after the answer's head, and closes it once sent. A file that ends
// sooner ends the connection.
struct BodySource {
  platform::UniqueDescriptor file;
  std::uint64_t length = 0;
};

// What a worker makes of one whole request: the answer's bytes (its head only, when `body`
// follows them), and whether the connection ends after them.
struct Exchange {
  std::string response;
  bool close = false;
  std::optional<BodySource> body;
};

// Runs on a worker thread. `last` says the connection ends after this answer.
using RequestHandler = std::function<Exchange(std::string request, bool last, const Peer& peer)>;

// A request the host refuses from its header block alone: answered with this status and text
// (text/plain) at once, and its connection closed, its body never waited for.
struct HeadRefusal {
  int status = 403;
  std::string text;
};

// Runs on the I/O thread, once per request, with its framed header block; so it must be quick.
using HeadCheck = std::function<std::optional<HeadRefusal>(std::string_view head)>;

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
                                                                       RequestHandler handler, HeadCheck head_check,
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
