// A small HTTP/1.1 client for the served host's tests and benchmarks: one keep-alive
// connection on plain sockets, opened again when the server has closed it, every wait bounded;
// answers read by Boost.Beast's parser. Every call here is repeated when a signal interrupts it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrum::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Answer {
  int status = 0;
  Headers headers;
  std::string body;
  // The first value of that header (in any letter case), or "".
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

// poll() of one descriptor: its count of ready descriptors (0 or 1), or -1.
int poll_one(int fd, short events, int milliseconds);
// recv(): the bytes read, 0 at the peer's close, or -1.
ssize_t receive_some(int fd, char* into, std::size_t most, int flags = 0);
// A connected loopback socket, or -1.
int connect_loopback(int port);
bool send_all(int fd, std::string_view text);
// A loopback connection that has begun its request line (one byte of it), or -1: a socket that
// has sent nothing waits in the kernel and then beside the connections, taking no place among
// them, so a test that means to press the server's cap sends this much first.
int connect_begun(int port);
// Everything the server sends until it closes the connection, within `limit` (then the text
// ends in "<still open>").
std::string read_until_closed(int fd, std::chrono::milliseconds limit);
// The request's bytes sent on a connection of their own, and all the server answers on it.
std::string exchange_once(int port, std::string_view request, std::chrono::milliseconds limit = std::chrono::seconds(20));
// Whether the server has closed a connection that was sent nothing, or nothing whole: looked at
// now, without waiting.
bool closed_by_server(int fd);

class HttpClient {
 public:
  explicit HttpClient(int port, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Host is the served address unless `headers` name one; none when the server did not
  // answer within the timeout or closed without a whole answer.
  std::optional<Answer> get(const std::string& target, const Headers& headers = {});
  std::optional<Answer> head(const std::string& target, const Headers& headers = {});
  std::optional<Answer> post(const std::string& target, const Headers& headers, const std::string& body,
                             const std::string& content_type);
  // A GET whose body is handed to `take` piece by piece as it arrives; the answer holds none.
  std::optional<Answer> get_streamed(const std::string& target, const Headers& headers,
                                     const std::function<void(std::string_view)>& take);

 private:
  struct Request;
  std::optional<Answer> exchange(const Request& request, const std::function<void(std::string_view)>* take);
  bool connected();

  int port_;
  std::chrono::milliseconds timeout_;
  int fd_ = -1;
  std::string unread_;  // received after the last answer
};

}  // namespace kestrum::testing
