// One I/O thread waits on every socket (readiness first, then a non-blocking read, so an idle
// connection holds no read buffer); each connection has one timer whose deadline follows its
// phase. A connection that is done is closed after its answer by shutting down the sending
// side and reading until the peer closes, so that unread bytes do not reset the answer away.
// A file body is read on a worker, one piece at a time, and each piece written before the
// next is read: a connection holds at most one piece, whatever the file's size, and a slow
// disk holds a worker, never the I/O thread.
#include "shell/http_front.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/retry_interrupted.hpp"
#include "shell/request_framing.hpp"

namespace kestrum::shell {

using asio::ip::tcp;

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
};

namespace {

constexpr std::size_t kMaxReadBytes = 1u << 20;
// One piece of a file body, read and then written before the next.
constexpr std::size_t kBodyPieceBytes = 64u << 10;
// What a client that sent "Expect: 100-continue" waits for before its body (httplib writes the
// same line into its answer; once it has gone out here, that copy is dropped).
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// A spawned opener must not inherit the page's connections or the listening socket.
void close_on_exec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

const char* reason_phrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    default: return "Error";
  }
}

std::string closing_answer(int status, std::string_view content_type, std::string_view body) {
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) +
                       "\r\nContent-Type: " + std::string(content_type) +
                       "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  answer += body;
  return answer;
}

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(HttpFront::State& front, tcp::socket socket)
      : front_(front),
        socket_(std::move(socket)),
        timer_(front.io),
        cutter_({front.limits.max_header_bytes, front.limits.max_body_bytes}) {}

  void start() {
    std::error_code ignored;
    auto remote = socket_.remote_endpoint(ignored);
    auto local = socket_.local_endpoint(ignored);
    peer_ = Peer{remote.address().to_string(), remote.port(), local.address().to_string(), local.port()};
    await_request();
  }

 private:
  enum class Phase { idle, header, body, working, writing, draining };

  const FrontLimits& limits() const { return front_.limits; }

  void arm(std::chrono::milliseconds limit) {
    std::uint64_t armed = ++generation_;
    timer_.expires_after(limit);
    timer_.async_wait([self = shared_from_this(), armed](const std::error_code& error) {
      // A wait that had already run out when the timer was set again is not this deadline.
      if (!error && armed == self->generation_) self->close_now();
    });
  }

  void disarm() {
    ++generation_;
    timer_.cancel();
  }

  void close_now() {
    if (closed_) return;
    closed_ = true;
    disarm();
    std::error_code ignored;
    socket_.close(ignored);
  }

  void await_request() {
    if (!buffer_.empty()) {
      // A request sent before the last answer was written.
      begin_header();
      advance();
      return;
    }
    phase_ = Phase::idle;
    arm(limits().idle_timeout);
    wait_readable();
  }

  void begin_header() {
    phase_ = Phase::header;
    body_armed_ = false;
    continue_sent_ = false;
    arm(limits().header_deadline);
  }

  void wait_readable() {
    socket_.async_wait(tcp::socket::wait_read,
                       [self = shared_from_this()](const std::error_code& error) { self->on_readable(error); });
  }

  void on_readable(const std::error_code& error) {
    if (error || closed_) return close_now();
    std::error_code status;
    std::size_t available = std::clamp<std::size_t>(socket_.available(status), 1, kMaxReadBytes);
    std::size_t before = buffer_.size();
    buffer_.resize(before + available);
    std::size_t got = socket_.read_some(asio::buffer(buffer_.data() + before, available), status);
    buffer_.resize(before + got);
    if (status == asio::error::would_block || status == asio::error::try_again) return wait_readable();
    if (status) return close_now();  // the peer closed or reset: nothing is left to answer
    if (phase_ == Phase::draining) {
      buffer_.clear();
      return wait_readable();
    }
    if (phase_ == Phase::idle) begin_header();
    advance();
  }

  void advance() {
    for (;;) {
      const RequestCutter::Step step = cutter_.advance(buffer_);
      switch (step.kind) {
        case RequestCutter::Step::Kind::more:
          return phase_ == Phase::header ? wait_readable() : wait_for_body();
        case RequestCutter::Step::Kind::head:
          phase_ = Phase::body;
          if (auto refusal = front_.head_check ? front_.head_check(std::string_view(buffer_).substr(0, cutter_.head_length()))
                                                : std::nullopt) {
            return refuse(refusal->status, "text/plain", refusal->text + "\n");
          }
          continue;
        case RequestCutter::Step::Kind::whole:
          return hand_on();
        case RequestCutter::Step::Kind::refused:
          if (step.refusal.status == 413) return refuse(413, "application/json", front_.oversized_body);
          return refuse(step.refusal.status, "text/plain", step.refusal.text + "\n");
      }
    }
  }

  void wait_for_body() {
    if (!body_armed_) {
      body_armed_ = true;
      arm(limits().body_deadline);
      if (cutter_.framing().expects_continue) send_continue();
    }
    wait_readable();
  }

  void send_continue() {
    continue_sent_ = true;
    continue_pending_ = true;
    asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                      [self = shared_from_this()](const std::error_code& error, std::size_t) {
                        self->continue_pending_ = false;
                        if (error || self->closed_) return self->close_now();
                        if (self->deferred_) {
                          Exchange deferred = std::move(*self->deferred_);
                          self->deferred_.reset();
                          self->write(std::move(deferred));
                        }
                      });
  }

  void hand_on() {
    std::string request = cutter_.take(buffer_);
    phase_ = Phase::working;
    disarm();
    bool last = ++served_ >= limits().max_requests_per_connection;
    asio::post(front_.workers, [self = shared_from_this(), request = std::move(request), last]() mutable {
      Exchange exchange;
      try {
        exchange = self->front_.handler(std::move(request), last, self->peer_);
      } catch (...) {
        exchange = Exchange{{}, true};
      }
      if (last) exchange.close = true;
      asio::post(self->front_.io, [self, exchange = std::move(exchange)]() mutable { self->answer(std::move(exchange)); });
    });
  }

  void answer(Exchange exchange) {
    if (closed_) return;
    if (continue_sent_ && exchange.response.starts_with(kContinue)) exchange.response.erase(0, kContinue.size());
    if (exchange.response.empty()) return close_now();
    write(std::move(exchange));
  }

  void refuse(int status, std::string_view content_type, std::string_view body) {
    write(Exchange{closing_answer(status, content_type, body), true, std::nullopt});
  }

  void write(Exchange exchange) {
    if (continue_pending_) {
      deferred_.emplace(std::move(exchange));
      return;
    }
    phase_ = Phase::writing;
    response_ = std::move(exchange.response);
    then_close_ = exchange.close;
    source_ = std::move(exchange.body);
    source_sent_ = 0;
    arm(limits().write_deadline);
    asio::async_write(socket_, asio::buffer(response_),
                      [self = shared_from_this()](const std::error_code& error, std::size_t) {
                        self->response_ = std::string();
                        if (error || self->closed_) return self->close_now();
                        self->send_body_piece();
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
    asio::async_write(socket_, asio::buffer(piece_.data(), static_cast<std::size_t>(got)),
                      [self = shared_from_this(), got](const std::error_code& error, std::size_t) {
                        if (error || self->closed_) return self->close_now();
                        self->source_sent_ += static_cast<std::uint64_t>(got);
                        self->send_body_piece();
                      });
  }

  void linger() {
    phase_ = Phase::draining;
    buffer_ = std::string();
    std::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    arm(limits().body_deadline);
    wait_readable();
  }

  HttpFront::State& front_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  Peer peer_;
  Phase phase_ = Phase::idle;
  std::string buffer_;    // received, not yet handed on
  std::string response_;  // being written
  bool then_close_ = false;  // after the answer being written
  std::optional<BodySource> source_;  // its file body
  std::uint64_t source_sent_ = 0;
  std::string piece_;  // the piece of it being read or written
  RequestCutter cutter_;
  bool body_armed_ = false;
  bool continue_sent_ = false;     // for the request being read or answered
  bool continue_pending_ = false;  // its write has not completed
  std::optional<Exchange> deferred_;  // an answer waiting for that write
  std::size_t served_ = 0;
  std::uint64_t generation_ = 0;
  bool closed_ = false;
};

bool out_of_resources(const std::error_code& error) {
  return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
         error == asio::error::no_memory || error == std::errc::too_many_files_open_in_system;
}

void accept_next(const std::shared_ptr<HttpFront::State>& state) {
  state->acceptor.async_accept([state](const std::error_code& error, tcp::socket socket) {
    if (!error) {
      close_on_exec(socket.native_handle());
      std::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      socket.non_blocking(true, ignored);
      std::make_shared<Connection>(*state, std::move(socket))->start();
    } else if (error == asio::error::operation_aborted) {
      return;
    } else if (out_of_resources(error)) {
      // The waiting connections stay queued until open ones end.
      state->accept_pause.expires_after(std::chrono::milliseconds(100));
      state->accept_pause.async_wait([state](const std::error_code&) { accept_next(state); });
      return;
    }
    accept_next(state);
  });
}

}  // namespace

std::expected<std::unique_ptr<HttpFront>, ListenError> HttpFront::listen(std::uint16_t port, FrontLimits limits,
                                                                          RequestHandler handler,
                                                                          HeadCheck head_check,
                                                                          std::string oversized_body) {
  auto state =
      std::make_shared<State>(limits, std::move(handler), std::move(head_check), std::move(oversized_body));
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  std::error_code error;
  state->acceptor.open(endpoint.protocol(), error);
  if (!error) {
    close_on_exec(state->acceptor.native_handle());
    state->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  }
  if (!error) state->acceptor.bind(endpoint, error);
  if (!error) state->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (!error) state->port = state->acceptor.local_endpoint(error).port();
  if (error) return std::unexpected(ListenError{error.message()});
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
