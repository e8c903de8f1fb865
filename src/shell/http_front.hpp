// The loopback server's connections, on Boost.Asio: read and written asynchronously on one I/O
// thread so that a slow or idle client holds a socket and nothing more. Each request is read
// once, by its connection's RequestReader (Beast's parser): its head is judged by the host
// before any of its body is waited for, and only the whole request that was judged goes to a
// worker, which answers it from memory, or with a file the front then sends in bounded pieces.
// Deadlines: a request must complete its head within a total time (not a time per read), its
// body within another, an idle keep-alive connection is closed soon, and an answer's write
// ends when the peer takes no byte of it for a while. Every refusal closes its connection and
// gives up its parse and buffers at once. What the unjudged heads of connections never let in
// hold is bounded in all, the head that holds the most ended first past the budget, so that a
// small one that comes in pieces (a fresh connection's first head is a stranger's too) is never
// ended for it; a connection let in once is held to its own limits alone, so what those can
// hold is at most the cap times a head's limit and times a body's. A connection holds no parser
// before a request's first byte, and the connections are at most a few thousand, below the
// open-file limit, with descriptors left over for the program's own files: at the cap one that
// is done goes first, then one that has never been let in, one the host answered and keeps
// alive only when no other is left, and one at work (its next request begun, head or body)
// never. A socket that has sent nothing is no connection yet: it waits in the kernel, then
// beside the connections at the cost of its descriptor, until it speaks or its idle timeout
// ends it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/unique_descriptor.hpp"
#include "shell/request_reader.hpp"

namespace kestrum::shell {

struct FrontLimits {
  // From the first byte of a request to the end of its head.
  std::chrono::milliseconds header_deadline{std::chrono::seconds(5)};
  // From an accepted connection or the end of the last answer to the first byte of a request.
  std::chrono::milliseconds idle_timeout{std::chrono::seconds(5)};
  // From the end of the head to the end of the body.
  std::chrono::milliseconds body_deadline{std::chrono::seconds(30)};
  // The longest an answer's write waits for the peer to take a byte of it (the time the front
  // spends reading its own file not counted).
  std::chrono::milliseconds write_stall{std::chrono::seconds(30)};
  // From the end of a connection's last answer to its close, while the peer's bytes are dropped.
  std::chrono::milliseconds linger_timeout{std::chrono::seconds(5)};
  // How long the kernel holds a connection that has sent nothing before the front accepts it
  // (none: at once); a silent one is then held beside the connections until it speaks.
  std::chrono::seconds accept_deferral{1};
  std::size_t max_header_bytes = 64u << 10;
  std::size_t max_header_fields = 100;
  // The bytes all heads not yet judged of connections never let in may hold together: past it,
  // the one that holds the most is ended (of heads alike, the one that began first). A head of
  // no more than this shared among the cap is never ended for it.
  std::size_t max_unjudged_head_bytes = 16u << 20;
  std::size_t max_body_bytes = 64u << 20;
  std::size_t max_requests_per_connection = 1000;
  // Each waits for its call's answer: as many calls are under way at once.
  std::size_t workers = std::max(8u, std::thread::hardware_concurrency());
  // Descriptors under the open-file limit that connections never take: the files a command
  // opens, a page being sent, the descriptors the program opens later.
  std::size_t reserved_descriptors = 128;
  // The connections open at once, whatever the open-file limit (which may be half a million):
  // each costs its socket and a little memory even while it says nothing.
  std::size_t max_connections = 4096;
  // Accepted sockets that have sent nothing, held beside the connections where the open-file
  // limit leaves room past them and the reserve: each costs its descriptor and a small record,
  // no parser and no place under the cap, until it speaks or its idle timeout ends it.
  std::size_t max_silent_connections = 16384;
};

// The connections a front keeps open at once under an open-file limit (the largest value for
// none) with `open_descriptors` open already: at most max_connections, the reserve left over,
// and at least one.
std::size_t connection_cap(const FrontLimits& limits, std::uint64_t open_file_limit, std::size_t open_descriptors);
// The sockets that have sent nothing a front holds beside its connections: at most
// max_silent_connections, within what the limit leaves past the cap and the reserve (maybe none).
std::size_t silent_allowance(const FrontLimits& limits, std::uint64_t open_file_limit, std::size_t open_descriptors);

// An answer's body that is a file: the front reads `length` bytes of it from the start, one
// bounded piece at a time, after the answer's head, and closes it once sent. A file that ends
// sooner ends the connection.
struct BodySource {
  platform::UniqueDescriptor file;
  std::uint64_t length = 0;
};

using ServedAnswer = http::response<http::string_body>;

// What a worker makes of one whole request. The front sets the answer's Content-Length (of its
// body, or of `file`), says "Accept-Ranges: none" (no answer is cut to a range) and the
// connection's fate.
struct Exchange {
  ServedAnswer answer;             // its body is sent from memory, unless `file` is given
  std::optional<BodySource> file;  // the body instead
  bool close = false;              // a refusal: the connection ends after it
};

// A refusal's answer: its text in text/plain, or its page, and the connection closed after it.
Exchange refusal_exchange(const Refusal& refusal);

// Runs on a worker thread.
using RequestHandler = std::function<Exchange(ServedRequest request)>;

// Runs on the I/O thread, once per request, with its head (and whether a body follows it);
// so it must be quick. A refusal is answered at once, its body never read.
using HeadCheck = std::function<std::optional<Refusal>(const ServedRequest& head, bool carries_body)>;

// Why the front could not bind or listen: the operating system's text.
struct ListenError {
  std::string message;
  friend bool operator==(const ListenError&, const ListenError&) = default;
};

class HttpFront {
 public:
  // Binds 127.0.0.1:`port` (a free port when 0) and listens; answers the error when it
  // cannot. `oversized_body` is the JSON text answered with 413 to a body over the limit.
  // The open-file limit is read here: raise it first.
  static std::expected<std::unique_ptr<HttpFront>, ListenError> listen(std::uint16_t port, FrontLimits limits,
                                                                       RequestHandler handler, HeadCheck head_check,
                                                                       std::string oversized_body);
  // Stops accepting, closes every connection and stops the front's threads: a handler still at
  // work is waited for (its answer dropped), and one queued that has not begun is dropped unrun.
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
