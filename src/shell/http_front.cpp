// One I/O thread waits on every socket (readiness first, then a non-blocking read, so an idle
// connection holds no read buffer); each connection has one timer whose deadline follows its
// phase. A connection that is done is closed after its answer by shutting down the sending
// side and reading until the peer closes, so that unread bytes do not reset the answer away.
// A file body is read on a worker, one piece at a time, and each piece written before the
// next is read: a connection holds at most one piece, whatever the file's size, and a slow
// disk holds a worker, never the I/O thread. The connections that wait for a request, or for
// their peer to close, are kept in the order they began to wait, those that are done first:
// at the cap the first of them is closed for the new one.
#include "shell/http_front.hpp"

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <boost/beast/http/write.hpp>
#include <filesystem>
#include <limits>
#include <list>
#include <sstream>
#include <string_view>
#include <utility>

#include "app/dispatch/asio.hpp"
#include "platform/retry_interrupted.hpp"

namespace kestrum::shell {

using asio::ip::tcp;
using boost::system::error_code;

namespace {
class Connection;
}  // namespace

struct HttpFront::State {
  State(FrontLimits front_limits, RequestHandler request_handler, HeadCheck check, std::string oversized)
      : workers(front_limits.workers),
        limits(front_limits),
        handler(std::move(request_handler)),
        head_check(std::move(check)),
        oversized_body(std::move(oversized)) {}

  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running{io.get_executor()};
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_pause{io};
  asio::thread_pool workers;
  FrontLimits limits;
  RequestHandler handler;
  HeadCheck head_check;
  std::string oversized_body;
  std::uint16_t port = 0;
  std::size_t cap = 1;   // connections open at once
  std::size_t open = 0;  // I/O thread only, as is the list
  // The connections that may be closed for a new one, the first to go first.
  std::list<Connection*> spare;
  std::array<char, 64u << 10> discarded;
};

Exchange refusal_exchange(const Refusal& refusal) {
  Exchange exchange;
  exchange.answer.result(static_cast<unsigned>(refusal.status));
  exchange.answer.set(http::field::content_type, "text/plain");
  exchange.answer.body() = refusal.text + "\n";
  exchange.close = true;
  return exchange;
}

namespace {

// A read while a body arrives, and one at any other time (a head is at most 64 KiB).
constexpr std::size_t kBodyReadBytes = 1u << 20;
constexpr std::size_t kReadBytes = 64u << 10;
// One piece of a file body, read and then written before the next.
constexpr std::size_t kBodyPieceBytes = 64u << 10;
// What a client that sent "Expect: 100-continue" waits for before its body.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// A spawned opener must not inherit the page's connections or the listening socket.
void close_on_exec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(HttpFront::State& front, tcp::socket socket)
      : front_(front),
        socket_(std::move(socket)),
        timer_(front.io),
        reader_({front.limits.max_header_bytes, front.limits.max_body_bytes}) {}

  void start() { await_request(); }

  void close_now() {
    if (closed_) return;
    closed_ = true;
    stop_being_spare();
    --front_.open;
    disarm();
    error_code ignored;
    socket_.close(ignored);
  }

 private:
  enum class Phase { idle, head, body, working, writing, lingering };

  const FrontLimits& limits() const { return front_.limits; }

  // `watching_write`: the deadline of an answer's write, which is met again as long as the
  // peer takes bytes of what the socket holds, whether or not the socket has taken more.
  void arm(std::chrono::milliseconds limit, bool watching_write = false) {
    std::uint64_t armed = ++generation_;
    watching_write_ = watching_write;
    if (watching_write) unacknowledged_at_arm_ = unacknowledged_bytes();
    timer_.expires_after(limit);
    timer_.async_wait([self = shared_from_this(), armed, limit](const error_code& error) {
      // A wait that had already run out when the timer was set again is not this deadline.
      if (error || armed != self->generation_) return;
      if (self->watching_write_ && self->unacknowledged_bytes() < self->unacknowledged_at_arm_) {
        return self->arm(limit, true);
      }
      self->close_now();
    });
  }

  // The bytes the socket holds that the peer has not acknowledged. The socket tells its writer
  // it has room again only once a good part of its buffer is free, which a slow reader that
  // keeps reading may take longer than the deadline to free.
  std::size_t unacknowledged_bytes() {
    int bytes = 0;
    if (::ioctl(socket_.native_handle(), SIOCOUTQ, &bytes) != 0) {
      return std::numeric_limits<std::size_t>::max();
    }
    return static_cast<std::size_t>(bytes);
  }

  void disarm() {
    ++generation_;
    timer_.cancel();
  }

  // `first`: done with, so the first to be closed for a new connection.
  void become_spare(bool first) {
    stop_being_spare();
    auto& spare = front_.spare;
    spare_at_ = spare.insert(first ? spare.begin() : spare.end(), this);
    spare_ = true;
  }

  void stop_being_spare() {
    if (!spare_) return;
    front_.spare.erase(spare_at_);
    spare_ = false;
  }

  void await_request() {
    become_spare(false);
    if (!buffer_.empty()) {
      // A request sent before the last answer was written.
      begin_request();
      return advance();
    }
    phase_ = Phase::idle;
    arm(limits().idle_timeout);
    wait_readable();
  }

  void begin_request() {
    phase_ = Phase::head;
    // A refusal before this request's head is read answers as to HTTP/1.1, body and all.
    keep_alive_ = false;
    head_only_ = false;
    version_ = 11;
    continue_sent_ = false;
    arm(limits().header_deadline);
  }

  void wait_readable() {
    socket_.async_wait(tcp::socket::wait_read,
                       [self = shared_from_this()](const error_code& error) { self->on_readable(error); });
  }

  void on_readable(const error_code& error) {
    if (error || closed_) return close_now();
    error_code status;
    if (phase_ == Phase::lingering) {
      // What a peer sends after the end is dropped, through one buffer all such peers share.
      socket_.read_some(asio::buffer(front_.discarded), status);
      if (status && status != asio::error::would_block && status != asio::error::try_again) return close_now();
      return wait_readable();
    }
    const std::size_t most = phase_ == Phase::body ? kBodyReadBytes : kReadBytes;
    const std::size_t available = std::clamp<std::size_t>(socket_.available(status), 1, most);
    const std::size_t before = buffer_.size();
    buffer_.resize(before + available);
    const std::size_t got = socket_.read_some(asio::buffer(buffer_.data() + before, available), status);
    buffer_.resize(before + got);
    if (status == asio::error::would_block || status == asio::error::try_again) return wait_readable();
    if (status) return close_now();  // the peer closed or reset: nothing is left to answer
    if (phase_ == Phase::idle) begin_request();
    advance();
  }

  void advance() {
    for (;;) {
      const RequestReader::Step step = reader_.advance(buffer_);
      switch (step.kind) {
        case RequestReader::Step::Kind::more:
          if (phase_ == Phase::body && !continue_sent_ && reader_.expects_continue()) return send_continue();
          return wait_readable();
        case RequestReader::Step::Kind::head:
          if (auto refusal = judge_head()) return refuse(*refusal);
          continue;
        case RequestReader::Step::Kind::whole:
          return hand_on();
        case RequestReader::Step::Kind::refused:
          return refuse(step.refusal);
      }
    }
  }

  // The head's own facts are kept for its answer: the reader starts on the next request as
  // soon as this one is handed on.
  std::optional<Refusal> judge_head() {
    phase_ = Phase::body;
    stop_being_spare();
    const ServedRequest& head = reader_.request();
    keep_alive_ = reader_.keep_alive();
    head_only_ = head.method() == http::verb::head;
    version_ = head.version();
    if (front_.head_check) {
      if (auto refusal = front_.head_check(head, reader_.carries_body())) return refusal;
    }
    arm(limits().body_deadline);
    return std::nullopt;
  }

  void send_continue() {
    continue_sent_ = true;
    send(kContinue, [self = shared_from_this()] {
      self->arm(self->limits().body_deadline);
      self->wait_readable();
    });
  }

  void hand_on() {
    phase_ = Phase::working;
    disarm();
    last_ = ++served_ >= limits().max_requests_per_connection;
    asio::post(front_.workers, [self = shared_from_this(), request = reader_.take()]() mutable {
      Exchange exchange;
      try {
        exchange = self->front_.handler(std::move(request));
      } catch (...) {
        exchange = refusal_exchange(Refusal{500, "Internal Server Error: the request could not be answered."});
      }
      asio::post(self->front_.io, [self, exchange = std::move(exchange)]() mutable {
        if (self->closed_) return;
        const bool keep = self->keep_alive_ && !self->last_ && !exchange.close;
        self->write(std::move(exchange), keep);
      });
    });
  }

  void refuse(const Refusal& refusal) {
    if (refusal.status == 413 && refusal.text.empty()) {
      Exchange exchange;
      exchange.answer.result(http::status::payload_too_large);
      exchange.answer.set(http::field::content_type, "application/json");
      exchange.answer.body() = front_.oversized_body;
      return write(std::move(exchange), false);
    }
    write(refusal_exchange(refusal), false);
  }

  void write(Exchange exchange, bool keep) {
    phase_ = Phase::writing;
    ServedAnswer& answer = exchange.answer;
    answer.version(11);
    answer.set(http::field::accept_ranges, "none");
    if (!keep) {
      answer.set(http::field::connection, "close");
    } else if (version_ == 10) {
      answer.set(http::field::connection, "keep-alive");
    }
    answer.content_length(exchange.file ? exchange.file->length : answer.body().size());
    std::ostringstream head;
    head << answer.base();
    out_ = std::move(head).str();
    if (!head_only_ && !exchange.file) out_ += answer.body();
    source_ = head_only_ ? std::nullopt : std::move(exchange.file);
    source_sent_ = 0;
    then_close_ = !keep;
    send(out_, [self = shared_from_this()] {
      self->out_ = std::string();
      self->send_body_piece();
    });
  }

  // Writes `bytes` (held by the connection until `then`) as fast as the peer takes them: the
  // deadline is set again after every piece the socket took, and met while the peer takes
  // bytes, so that a slow reader that keeps reading is never cut off.
  void send(std::string_view bytes, std::function<void()> then) {
    arm(limits().write_stall, true);
    socket_.async_write_some(asio::buffer(bytes.data(), bytes.size()),
                             [self = shared_from_this(), bytes, then = std::move(then)](const error_code& error,
                                                                                        std::size_t taken) mutable {
                               if (error || self->closed_) return self->close_now();
                               if (taken < bytes.size()) return self->send(bytes.substr(taken), std::move(then));
                               then();
                             });
  }

  // The next piece of a file body is read on a worker; the answer ends after the last.
  void send_body_piece() {
    if (!source_ || source_sent_ == source_->length) {
      source_.reset();
      piece_ = std::string();
      if (then_close_) return linger();
      return await_request();
    }
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kBodyPieceBytes, source_->length - source_sent_));
    piece_.resize(size);
    asio::post(front_.workers, [self = shared_from_this(), size] {
      const ssize_t got = platform::retry_interrupted(
          [&] { return ::pread(self->source_->file.get(), self->piece_.data(), size, static_cast<off_t>(self->source_sent_)); });
      asio::post(self->front_.io, [self, got] { self->write_body_piece(got); });
    });
  }

  void write_body_piece(ssize_t got) {
    if (closed_) return;
    // The head announced a length this file no longer reaches (or it cannot be read): only
    // ending the connection tells the client the answer is cut.
    if (got <= 0) return close_now();
    source_sent_ += static_cast<std::uint64_t>(got);
    send(std::string_view(piece_).substr(0, static_cast<std::size_t>(got)),
         [self = shared_from_this()] { self->send_body_piece(); });
  }

  void linger() {
    phase_ = Phase::lingering;
    become_spare(true);
    buffer_ = std::string();
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    arm(limits().body_deadline);
    wait_readable();
  }

  HttpFront::State& front_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  Phase phase_ = Phase::idle;
  std::string buffer_;  // received, not yet read by the reader
  RequestReader reader_;
  // Of the request being read or answered.
  bool keep_alive_ = false;
  bool head_only_ = false;
  unsigned version_ = 11;
  bool continue_sent_ = false;
  bool last_ = false;
  // Of the answer being written.
  std::string out_;
  bool then_close_ = false;
  std::optional<BodySource> source_;  // its file body
  std::uint64_t source_sent_ = 0;
  std::string piece_;  // the piece of it being read or written
  std::size_t served_ = 0;
  std::uint64_t generation_ = 0;
  bool watching_write_ = false;
  std::size_t unacknowledged_at_arm_ = 0;
  bool spare_ = false;
  std::list<Connection*>::iterator spare_at_;
  bool closed_ = false;
};

bool out_of_resources(const error_code& error) {
  return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
         error == asio::error::no_memory || error == boost::system::errc::too_many_files_open_in_system;
}

void accept_next(const std::shared_ptr<HttpFront::State>& state) {
  state->acceptor.async_accept([state](const error_code& error, tcp::socket socket) {
    if (!error) {
      error_code ignored;
      if (state->open >= state->cap) {
        // With no connection to spare, every one is at work: the new one is refused.
        if (state->spare.empty()) {
          socket.close(ignored);
        } else {
          state->spare.front()->close_now();
        }
      }
      if (socket.is_open()) {
        close_on_exec(socket.native_handle());
        socket.set_option(tcp::no_delay(true), ignored);
        socket.non_blocking(true, ignored);
        ++state->open;
        std::make_shared<Connection>(*state, std::move(socket))->start();
      }
    } else if (error == asio::error::operation_aborted) {
      return;
    } else if (out_of_resources(error)) {
      // The waiting connections stay queued until open ones end.
      state->accept_pause.expires_after(std::chrono::milliseconds(100));
      state->accept_pause.async_wait([state](const error_code&) { accept_next(state); });
      return;
    }
    accept_next(state);
  });
}

// The descriptors the connections may take: the open-file limit, less those open now and the
// reserve.
std::size_t connection_cap(std::size_t reserved) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
  const std::size_t files = limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : limit.rlim_cur;
  std::size_t open = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
       entry.increment(error)) {
    ++open;
  }
  return files > open + reserved + 1 ? files - open - reserved : 1;
}

}  // namespace

std::expected<std::unique_ptr<HttpFront>, ListenError> HttpFront::listen(std::uint16_t port, FrontLimits limits,
                                                                          RequestHandler handler,
                                                                          HeadCheck head_check,
                                                                          std::string oversized_body) {
  auto state =
      std::make_shared<State>(limits, std::move(handler), std::move(head_check), std::move(oversized_body));
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  error_code error;
  state->acceptor.open(endpoint.protocol(), error);
  if (!error) {
    close_on_exec(state->acceptor.native_handle());
    state->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  }
  if (!error) state->acceptor.bind(endpoint, error);
  if (!error) state->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (!error) state->port = state->acceptor.local_endpoint(error).port();
  if (error) return std::unexpected(ListenError{error.message()});
  state->cap = connection_cap(limits.reserved_descriptors);
  return std::unique_ptr<HttpFront>(new HttpFront(std::move(state)));
}

HttpFront::HttpFront(std::shared_ptr<State> state) : state_(std::move(state)) {}

HttpFront::~HttpFront() = default;

std::uint16_t HttpFront::port() const { return state_->port; }

void HttpFront::start() {
  accept_next(state_);
  // Never joined: the process ends with its event loop.
  std::thread([state = state_] { state->io.run(); }).detach();
}

}  // namespace kestrum::shell
