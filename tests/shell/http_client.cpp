// Requests written by hand, answers read by Beast's response parser from the bytes a poll-bounded
// recv gives; a connection the server closed while it was idle is noticed before the next
// request and opened again. Every socket call is repeated when a signal interrupts it; a
// connect that one interrupts goes on by itself, and is waited for.
#include "http_client.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstring>
#include <limits>
#include <strings.h>

#include "platform/retry_interrupted.hpp"

namespace kestrum::testing {
namespace {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;
using platform::retry_interrupted;

// Views need not end in a zero byte, so equal sizes are checked first: the comparison then stays
// inside both, and "Host" does not match "Host2".
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Bytes into `bytes` before `deadline`: false at its end, at the peer's close or on an error.
bool receive(int fd, std::string& bytes, Clock::time_point deadline) {
  // The time left is computed anew for each call, so many small pieces together stay under the one
  // deadline. The cast cuts down to whole milliseconds: with 0.7 ms left the result is 0, which
  // counts as expired.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0 || poll_one(fd, POLLIN, static_cast<int>(left)) <= 0) return false;
  char chunk[65536];
  const ssize_t got = receive_some(fd, chunk, sizeof chunk);
  if (got <= 0) return false;
  bytes.append(chunk, static_cast<std::size_t>(got));
  return true;
}

Answer answer_of(const http::response_header<>& head) {
  Answer answer;
  answer.status = static_cast<int>(head.result_int());
  // The parser's names and values are views into its own storage. The pairs built here are strings
  // of their own, so the answer can outlive the parser.
  for (const auto& field : head) answer.headers.emplace_back(field.name_string(), field.value());
  return answer;
}

// Feeds `unread` (and what follows it) to `parser` until the answer is whole; the bytes after
// it stay in `unread`. `each_piece` runs after every step, for a body read piece by piece.
template <typename Parser, typename EachPiece>
bool read_answer(int fd, std::string& unread, Parser& parser, Clock::time_point deadline, EachPiece each_piece) {
  while (!parser.is_done()) {
    boost::beast::error_code error;
    std::size_t used = 0;
    // One put may take only a part, such as the head without the body behind it, or nothing when
    // the head is still incomplete. Untaken bytes stay at the front of `unread`, and later ones
    // are appended to them.
    if (!unread.empty()) used = parser.put(boost::asio::buffer(unread), error);
    unread.erase(0, used);
    each_piece();
    // The body's buffer was full. `each_piece` has just emptied it, which is why it runs before
    // this check, and the bytes left over are parsed before any more are awaited.
    if (error == http::error::need_buffer) continue;
    if (error && error != http::error::need_more) return false;
    if (parser.is_done()) break;
    // Waits for the socket only when the parser could not move on with what it has. Waiting while
    // it still had usable bytes could last until the deadline, though the whole answer was already
    // here.
    if ((used == 0 || unread.empty()) && !receive(fd, unread, deadline)) return false;
  }
  return true;
}

}  // namespace

int poll_one(int fd, short events, int milliseconds) {
  // What poll reports in `revents` is not passed on: a count of 1 can also mean a hang-up or an
  // error, which the caller learns from its next socket call.
  pollfd waiting{fd, events, 0};
  return retry_interrupted([&] { return ::poll(&waiting, 1, milliseconds); });
}

ssize_t receive_some(int fd, char* into, std::size_t most, int flags) {
  return retry_interrupted([&] { return ::recv(fd, into, most, flags); });
}

std::string Answer::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  // An absent header and one with an empty value look the same here; has_header tells them apart.
  return {};
}

bool Answer::has_header(std::string_view name) const {
  for (const auto& header : headers) {
    if (same_name(header.first, name)) return true;
  }
  return false;
}

int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    if (error == EINTR) {
      socklen_t size = sizeof error;
      // Calling connect again would fail, as the first attempt is still under way. Once the socket
      // is writable, SO_ERROR replaces EINTR in `error` with the outcome: 0 when connected,
      // otherwise the reason for the failure.
      if (poll_one(fd, POLLOUT, 20000) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = -1;
    }
    if (error != 0) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

int connect_begun(int port) {
  const int fd = connect_loopback(port);
  if (fd >= 0 && !send_all(fd, "G")) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // Without MSG_NOSIGNAL, sending to a peer that has closed would raise SIGPIPE, which by
    // default ends the whole test process; with it the call just fails.
    const ssize_t put = retry_interrupted([&] { return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); });
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::string read_until_closed(int fd, std::chrono::milliseconds limit) {
  std::string text;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || poll_one(fd, POLLIN, static_cast<int>(left)) <= 0) return text + "<still open>";
    char chunk[4096];
    const ssize_t got = receive_some(fd, chunk, sizeof chunk);
    // A close and a receive error both end the text here without a mark, so a reset looks like an
    // ordinary end.
    if (got <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string exchange_once(int port, std::string_view request, std::chrono::milliseconds limit) {
  int fd = connect_loopback(port);
  if (fd < 0) return "<no connection>";
  std::string answer = send_all(fd, request) ? read_until_closed(fd, limit) : "<not sent>";
  ::close(fd);
  return answer;
}

bool closed_by_server(int fd) {
  char byte;
  // A waiting byte means open, but looking takes that byte out of the stream: with two bytes
  // queued before the close, the first two calls answer false and the third true.
  return poll_one(fd, POLLIN, 0) == 1 && receive_some(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Holds only references and pointers to the caller's arguments, so it must not outlive the call
// that builds it. A null `body` sends no Content-Length, while an empty one sends "Content-Length:
// 0".
struct HttpClient::Request {
  const char* method;
  const std::string& target;
  const Headers& headers;
  const std::string* body = nullptr;
  const std::string* content_type = nullptr;
};

HttpClient::HttpClient(int port, std::chrono::milliseconds timeout) : port_(port), timeout_(timeout) {}

HttpClient::~HttpClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool HttpClient::connected() {
  if (fd_ >= 0) {
    // An idle connection that has anything to read was closed by the server (or holds bytes
    // no request asked for): either way it is done with.
    if (unread_.empty() && poll_one(fd_, POLLIN, 0) == 0) return true;
    ::close(fd_);
    fd_ = -1;
    // Bytes of the old connection must not be parsed as the start of an answer on the new one.
    unread_.clear();
  }
  fd_ = connect_loopback(port_);
  if (fd_ >= 0) {
    int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return fd_ >= 0;
}

std::optional<Answer> HttpClient::exchange(const Request& request, const std::function<void(std::string_view)>* take) {
  if (!connected()) return std::nullopt;
  std::string text = std::string(request.method) + " " + request.target + " HTTP/1.1\r\n";
  bool named_host = false;
  for (const auto& [name, value] : request.headers) {
    named_host = named_host || same_name(name, "Host");
    text += name + ": " + value + "\r\n";
  }
  if (!named_host) text += "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  if (request.body) {
    if (request.content_type) text += "Content-Type: " + *request.content_type + "\r\n";
    text += "Content-Length: " + std::to_string(request.body->size()) + "\r\n";
  }
  text += "\r\n";
  if (request.body) text += *request.body;
  const auto deadline = Clock::now() + timeout_;
  std::optional<Answer> answer;
  // Stays false unless a whole answer was read. After a timeout the connection must go, or the
  // late answer would be taken for that of the next request.
  bool keep = false;
  if (send_all(fd_, text)) {
    if (take) {
      http::response_parser<http::buffer_body> parser;
      parser.body_limit(std::numeric_limits<std::uint64_t>::max());
      char piece[65536];
      auto each_piece = [&] {
        auto& body = parser.get().body();
        // The parser lowers `size` by what it writes: after 1000 bytes it is 64536, so `take` gets
        // 65536 - 64536 = 1000. A step that brought no body bytes, such as one within the head,
        // hands over an empty view. The buffer is reused, so a view holds only during the call.
        if (body.data != nullptr) (*take)(std::string_view(piece, sizeof piece - body.size));
        body.data = piece;
        body.size = sizeof piece;
      };
      // Gives the parser its buffer before the first bytes arrive; `data` is still null, so `take`
      // is not called.
      each_piece();
      if (read_answer(fd_, unread_, parser, deadline, each_piece)) {
        answer = answer_of(parser.get().base());
        keep = parser.keep_alive();
      }
    } else {
      http::response_parser<http::string_body> parser;
      parser.body_limit(std::numeric_limits<std::uint64_t>::max());
      // The answer to a HEAD may state a Content-Length though no body follows; without the skip
      // the parser would wait for those bytes until the deadline.
      parser.skip(std::string_view(request.method) == "HEAD");
      if (read_answer(fd_, unread_, parser, deadline, [] {})) {
        answer = answer_of(parser.get().base());
        answer->body = std::move(parser.get().body());
        keep = parser.keep_alive();
      }
    }
  }
  if (!keep) {
    ::close(fd_);
    fd_ = -1;
    unread_.clear();
  }
  return answer;
}

std::optional<Answer> HttpClient::get(const std::string& target, const Headers& headers) {
  return exchange(Request{"GET", target, headers}, nullptr);
}

std::optional<Answer> HttpClient::head(const std::string& target, const Headers& headers) {
  return exchange(Request{"HEAD", target, headers}, nullptr);
}

std::optional<Answer> HttpClient::post(const std::string& target, const Headers& headers, const std::string& body,
                                       const std::string& content_type) {
  return exchange(Request{"POST", target, headers, &body, &content_type}, nullptr);
}

std::optional<Answer> HttpClient::get_streamed(const std::string& target, const Headers& headers,
                                               const std::function<void(std::string_view)>& take) {
  return exchange(Request{"GET", target, headers}, &take);
}

}  // namespace kestrum::testing
