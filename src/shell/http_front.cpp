// One I/O thread waits on every socket (readiness first, then a non-blocking read, so an idle
// connection holds no read buffer); each connection has one timer whose deadline follows its
// phase. A connection that is done is closed after its answer by shutting down the sending
// side and reading until the peer closes, so that unread bytes do not reset the answer away.
#include "shell/http_front.hpp"

#include <fcntl.h>

#include <algorithm>
#include <asio.hpp>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "shell/request_framing.hpp"

namespace kestrum::shell {

using asio::ip::tcp;

struct HttpFront::State {
  State(FrontLimits front_limits, RequestHandler request_handler, std::string oversized)
      : workers(front_limits.workers),
        limits(front_limits),
        handler(std::move(request_handler)),
        oversized_body(std::move(oversized)) {}

  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running{io.get_executor()};
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_pause{io};
  asio::thread_pool workers;
  FrontLimits limits;
  RequestHandler handler;
  std::string oversized_body;
  std::uint16_t port = 0;
};

namespace {

constexpr std::size_t kMaxReadBytes = 1u << 20;
// What a client that sent "Expect: 100-continue" waits for before its body (httplib writes the
// same line into its answer; once it has gone out here, that copy is dropped).
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// A spawned opener must not inherit the page's connections or the listening socket.
void close_on_exec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

const char* reason_phrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 413: return "Payload Too Large";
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
      : front_(front), socket_(std::move(socket)), timer_(front.io) {}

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
    scanned_ = 0;
    head_end_ = 0;
    chunks_ = {};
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
    if (phase_ == Phase::header) {
      auto end = header_block_end(buffer_, scanned_);
      if (!end) {
        scanned_ = buffer_.size();
        if (buffer_.size() > limits().max_header_bytes) return refuse_headers_too_large();
        return wait_readable();
      }
      if (*end > limits().max_header_bytes) return refuse_headers_too_large();
      head_end_ = *end;
      auto framing = frame_request(std::string_view(buffer_).substr(0, head_end_));
      if (!framing) return refuse(framing.error().status, "text/plain", framing.error().text + "\n");
      framing_ = *framing;
      if (framing_.body == RequestFraming::Body::length && framing_.length > limits().max_body_bytes) {
        return refuse(413, "application/json", front_.oversized_body);
      }
      phase_ = Phase::body;
    }
    std::string_view body = std::string_view(buffer_).substr(head_end_);
    std::size_t total = head_end_;
    switch (framing_.body) {
      case RequestFraming::Body::none:
        break;
      case RequestFraming::Body::length:
        if (body.size() < framing_.length) return wait_for_body();
        total += static_cast<std::size_t>(framing_.length);
        break;
      case RequestFraming::Body::chunked:
        chunks_ = scan_chunked_body(body, chunks_);
        // The chunk-size lines are allowed as much again as the data.
        if (chunks_.data_bytes > limits().max_body_bytes || body.size() > 2 * limits().max_body_bytes) {
          return refuse(413, "application/json", front_.oversized_body);
        }
        if (chunks_.state == ChunkedScan::State::invalid) {
          return refuse(400, "text/plain", "Bad Request: malformed chunked body.\n");
        }
        if (chunks_.state == ChunkedScan::State::incomplete) return wait_for_body();
        total += chunks_.raw_length;
        break;
    }
    hand_on(total);
  }

  void wait_for_body() {
    if (!body_armed_) {
      body_armed_ = true;
      arm(limits().body_deadline);
      if (framing_.expects_continue) send_continue();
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
                          auto [response, then_close] = std::move(*self->deferred_);
                          self->deferred_.reset();
                          self->write(std::move(response), then_close);
                        }
                      });
  }

  void hand_on(std::size_t length) {
    std::string request = buffer_.substr(0, length);
    buffer_.erase(0, length);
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
    write(std::move(exchange.response), exchange.close);
  }

  void refuse(int status, std::string_view content_type, std::string_view body) {
    write(closing_answer(status, content_type, body), true);
  }

  void refuse_headers_too_large() {
    refuse(431, "text/plain", "Request Header Fields Too Large: the header block is over " +
                                  std::to_string(limits().max_header_bytes / 1024) + " KiB.\n");
  }

  void write(std::string response, bool then_close) {
    if (continue_pending_) {
      deferred_.emplace(std::move(response), then_close);
      return;
    }
    phase_ = Phase::writing;
    response_ = std::move(response);
    arm(limits().write_deadline);
    asio::async_write(socket_, asio::buffer(response_),
                      [self = shared_from_this(), then_close](const std::error_code& error, std::size_t) {
                        self->response_ = std::string();
                        if (error || self->closed_) return self->close_now();
                        if (then_close) return self->linger();
                        self->await_request();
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
  std::size_t scanned_ = 0;   // the header block does not end before this
  std::size_t head_end_ = 0;  // the header block, once complete
  RequestFraming framing_;
  ChunkedScan chunks_;
  bool body_armed_ = false;
  bool continue_sent_ = false;     // for the request being read or answered
  bool continue_pending_ = false;  // its write has not completed
  std::optional<std::pair<std::string, bool>> deferred_;  // an answer waiting for that write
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
                                                                          std::string oversized_body) {
  auto state = std::make_shared<State>(limits, std::move(handler), std::move(oversized_body));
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
