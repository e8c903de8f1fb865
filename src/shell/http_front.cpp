// One I/O thread waits on every socket (readiness first, then a non-blocking read into one
// buffer all connections share, so an idle connection holds no read buffer, and a head's bytes
// grow with it, a small piece at a time); each connection has one timer whose deadline follows
// its phase. A connection that is done is closed after its answer by shutting down the sending
// side and reading until the peer closes, or for a short while, so that unread bytes do not
// reset the answer away; by then it holds nothing but its socket. A file body is read on a
// worker, one piece at a time, and each piece written before the next is read: a connection
// holds at most one piece, whatever the file's size, and a slow disk holds a worker, never the
// I/O thread. The connections that may be closed for a new one are kept in three lists, in the
// order they began to wait: those that are done, those never let in, and those let in that
// wait between requests; at the cap the first of the first list that has one goes. A socket
// accepted before it has sent anything is no connection yet: it waits in an epoll set of its
// own, the I/O thread woken for the set as a whole, until it speaks.
#include "shell/http_front.hpp"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/beast/http/write.hpp>
#include <filesystem>
#include <future>
#include <limits>
#include <list>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "app/dispatch/asio.hpp"
#include "platform/retry_interrupted.hpp"

namespace kestrum::shell {

using asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

namespace {
class Connection;

// What a connection may be closed for a new one as, the first to go first; a connection at
// work is none.
enum class Standing { done, stranger, kept, busy };

// A stranger's head not judged yet: the bytes its buffer holds, and when it began among them.
struct UnjudgedHead {
  std::size_t bytes = 0;
  std::uint64_t began = 0;
  Connection* connection = nullptr;
};

// The head holding the most goes first, of two alike the one that began first: a small head
// that comes in pieces outlasts any flood of large ones.
struct LargestFirst {
  bool operator()(const UnjudgedHead& a, const UnjudgedHead& b) const {
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.began < b.began;
  }
};
using UnjudgedHeads = std::set<UnjudgedHead, LargestFirst>;

// An accepted socket that has sent nothing: its descriptor, when it was accepted, and its place
// in the front's list, which its event in the front's epoll set of them points to.
struct Silent {
  int fd = -1;
  Clock::time_point accepted;
  std::list<Silent>::iterator at;
};

// A read while a body arrives, and one at any other time: a head grows by small pieces.
constexpr std::size_t kBodyReadBytes = 1u << 20;
constexpr std::size_t kHeadReadBytes = 4u << 10;
constexpr std::size_t kDiscardReadBytes = 64u << 10;
}  // namespace

struct HttpFront::State {
  State(FrontLimits front_limits, RequestHandler request_handler, HeadCheck check, std::string oversized)
      : limits(front_limits),
        handler(std::move(request_handler)),
        head_check(std::move(check)),
        oversized_body(std::move(oversized)),
        workers(front_limits.workers) {}

  // The I/O thread's lists come first, so that they outlive `io` and the workers: a handler or
  // task destroyed unrun may hold the last reference to a connection, which leaves them as it
  // goes.
  std::list<Connection*> open;
  // By standing (but busy), each in the order its connections began to wait.
  std::array<std::list<Connection*>, 3> spare;
  // The heads of connections never let in whose head is not judged yet, the one to end first
  // first, the bytes their buffers hold, and how many have begun.
  UnjudgedHeads heads;
  std::size_t head_bytes = 0;
  std::uint64_t heads_begun = 0;
  std::unique_ptr<char[]> scratch{new char[kBodyReadBytes]};
  FrontLimits limits;
  RequestHandler handler;
  HeadCheck head_check;
  std::string oversized_body;
  std::uint16_t port = 0;
  std::size_t cap = 1;  // connections open at once
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running{io.get_executor()};
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_pause{io};
  // Accepted sockets that have sent nothing, beside the connections, the oldest first; at most
  // `silent_room`. Their sockets are in one epoll set, whose readiness the I/O thread waits for.
  std::list<Silent> silent;
  std::size_t silent_room = 0;
  asio::posix::stream_descriptor silent_set{io};
  asio::steady_timer silent_expiry{io};
  bool silent_expiry_armed = false;
  asio::thread_pool workers;
  // Set once every connection is closed as the front is let go of: a call whose handler has
  // not begun then is dropped unrun, as its answer could go nowhere.
  std::atomic<bool> closed{false};
  std::thread io_thread;
};

Exchange refusal_exchange(const Refusal& refusal) {
  Exchange exchange;
  exchange.answer.result(static_cast<unsigned>(refusal.status));
  exchange.close = true;
  if (!refusal.page) {
    exchange.answer.set(http::field::content_type, "text/plain");
    exchange.answer.body() = refusal.text + "\n";
    return exchange;
  }
  // A page of another origin must not show it in a frame, nor a cache keep it for a later start.
  exchange.answer.set(http::field::content_type, "text/html; charset=utf-8");
  exchange.answer.set(http::field::content_language, refusal.page->language);
  exchange.answer.set(http::field::vary, "Accept-Language");
  exchange.answer.set(http::field::cache_control, "no-store");
  exchange.answer.set("X-Content-Type-Options", "nosniff");
  exchange.answer.set("X-Frame-Options", "DENY");
  exchange.answer.set("Content-Security-Policy",
                      "default-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  exchange.answer.body() = refusal.page->html;
  return exchange;
}

namespace {

// One piece of a file body, read and then written before the next.
constexpr std::size_t kBodyPieceBytes = 64u << 10;
// What a client that sent "Expect: 100-continue" waits for before its body.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Frees what `bytes` holds: assigning an empty string would keep its storage for the next.
void give_back(std::string& bytes) { std::string().swap(bytes); }

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(HttpFront::State& front, tcp::socket socket)
      : front_(front), socket_(std::move(socket)), timer_(front.io) {
    open_at_ = front_.open.insert(front_.open.end(), this);
  }

  // Every path ends in close_now; this keeps the front's lists from ever holding one that is gone.
  ~Connection() { close_now(); }

  void start() { await_request(); }

  void close_now() {
    if (closed_) return;
    closed_ = true;
    stand(Standing::busy);
    end_head();
    front_.open.erase(open_at_);
    disarm();
    error_code ignored;
    socket_.close(ignored);
  }

 private:
  enum class Phase { idle, head, body, working, writing, lingering };

  const FrontLimits& limits() const { return front_.limits; }

  void arm(std::chrono::milliseconds limit) { arm_until(Clock::now() + limit); }

  void arm_until(Clock::time_point deadline) {
    std::uint64_t armed = ++generation_;
    timer_.expires_at(deadline);
    timer_.async_wait([self = shared_from_this(), armed](const error_code& error) {
      // A wait that had already run out when the timer was set again is not this deadline.
      if (error || armed != self->generation_) return;
      self->close_now();
    });
  }

  void disarm() {
    ++generation_;
    timer_.cancel();
  }

  // An answer's write ends once the peer has made no progress for the write stall: the socket
  // took no byte, and what it holds unacknowledged did not shrink. The socket tells its writer
  // it has room again only once a good part of its buffer is free, which a slow reader that
  // keeps reading may take longer than the deadline to free, so the acknowledgements are
  // looked at every tick. While the front reads its own file the clock does not run.
  void watch_write() {
    const std::uint64_t armed = ++generation_;
    timer_.expires_after(std::clamp<std::chrono::milliseconds>(limits().write_stall / 10, std::chrono::milliseconds(10),
                                                               std::chrono::seconds(1)));
    timer_.async_wait([self = shared_from_this(), armed](const error_code& error) {
      if (error || armed != self->generation_) return;
      const auto now = Clock::now();
      const std::size_t held = self->unacknowledged_bytes();
      if (self->reading_file_ || held < self->held_seen_) self->progress_at_ = now;
      self->held_seen_ = held;
      if (now - self->progress_at_ >= self->limits().write_stall) return self->close_now();
      self->watch_write();
    });
  }

  std::size_t unacknowledged_bytes() {
    int bytes = 0;
    if (::ioctl(socket_.native_handle(), SIOCOUTQ, &bytes) != 0) {
      return std::numeric_limits<std::size_t>::max();
    }
    return static_cast<std::size_t>(bytes);
  }

  // Moves the connection to the end of its standing's list.
  void stand(Standing standing) {
    if (standing_ != Standing::busy) front_.spare[static_cast<std::size_t>(standing_)].erase(standing_at_);
    standing_ = standing;
    if (standing == Standing::busy) return;
    auto& list = front_.spare[static_cast<std::size_t>(standing)];
    standing_at_ = list.insert(list.end(), this);
  }

  // A head that is not judged yet, of a connection never let in: its buffer counts against what
  // all such heads may hold. One let in before is the host's own client's, whose head is held
  // to its own limits alone, so that no stranger's flood can end it.
  void begin_head() {
    if (in_heads_ || admitted_) return;
    in_heads_ = true;
    heads_at_ = front_.heads.insert(UnjudgedHead{0, front_.heads_begun++, this}).first;
    charge();
  }

  void end_head() {
    if (!in_heads_) return;
    front_.head_bytes -= heads_at_->bytes;
    front_.heads.erase(heads_at_);
    in_heads_ = false;
  }

  // Its place among the heads follows the bytes it holds. Its buffer grows by doubling, so the
  // room spare beside them is less than they are: what the heads cost is under twice their
  // budget, and a head is never ended for what its buffer happened to reserve.
  void charge() {
    if (heads_at_->bytes == buffer_.size()) return;
    auto head = front_.heads.extract(heads_at_);
    front_.head_bytes = front_.head_bytes - head.value().bytes + buffer_.size();
    head.value().bytes = buffer_.size();
    heads_at_ = front_.heads.insert(std::move(head)).position;
  }

  // Past the budget, the heads that hold the most are ended; answers whether this one is left.
  bool within_head_budget() {
    while (front_.head_bytes > limits().max_unjudged_head_bytes && !front_.heads.empty()) {
      front_.heads.begin()->connection->close_now();
    }
    return !closed_;
  }

  // The parse and the bytes of a request that will not be read further.
  void drop_request() {
    end_head();
    reader_.reset();
    give_back(buffer_);
  }

  void await_request() {
    stand(admitted_ ? Standing::kept : Standing::stranger);
    if (!buffer_.empty()) {
      // A request sent before the last answer was written.
      begin_request();
      if (!within_head_budget()) return;
      return advance();
    }
    // What the last request needed is not kept for the next, nor a parser before its first byte.
    give_back(buffer_);
    reader_.reset();
    phase_ = Phase::idle;
    arm(limits().idle_timeout);
    wait_readable();
  }

  void begin_request() {
    phase_ = Phase::head;
    // One let in that has begun its next head is at work, as it is while its body comes: it is
    // never closed for a newcomer.
    if (admitted_) stand(Standing::busy);
    if (!reader_) {
      reader_.emplace(RequestReader::Limits{limits().max_header_bytes, limits().max_body_bytes,
                                            limits().max_header_fields});
    }
    // A refusal before this request's head is read answers as to HTTP/1.1, body and all.
    keep_alive_ = false;
    head_only_ = false;
    version_ = 11;
    continue_sent_ = false;
    begin_head();
    arm(limits().header_deadline);
  }

  void wait_readable() {
    socket_.async_wait(tcp::socket::wait_read,
                       [self = shared_from_this()](const error_code& error) { self->on_readable(error); });
  }

  void on_readable(const error_code& error) {
    if (error || closed_) return close_now();
    error_code status;
    char* scratch = front_.scratch.get();
    if (phase_ == Phase::lingering) {
      // What a peer sends after the end is dropped, through a part of the buffer that bodies
      // seldom reach.
      socket_.read_some(asio::buffer(scratch, kDiscardReadBytes), status);
      if (status && status != asio::error::would_block && status != asio::error::try_again) return close_now();
      return wait_readable();
    }
    const std::size_t most = phase_ == Phase::body ? kBodyReadBytes : kHeadReadBytes;
    const std::size_t got = socket_.read_some(asio::buffer(scratch, most), status);
    if (status == asio::error::would_block || status == asio::error::try_again) return wait_readable();
    if (status) return close_now();  // the peer closed or reset: nothing is left to answer
    if (phase_ == Phase::idle) begin_request();
    buffer_.append(scratch, got);
    if (in_heads_) {
      charge();
      if (!within_head_budget()) return;
    }
    advance();
  }

  void advance() {
    for (;;) {
      const RequestReader::Step step = reader_->advance(buffer_);
      switch (step.kind) {
        case RequestReader::Step::Kind::more:
          if (in_heads_) charge();
          if (phase_ == Phase::body && !continue_sent_ && reader_->expects_continue()) return send_continue();
          return wait_readable();
        case RequestReader::Step::Kind::head:
          if (auto refusal = judge_head()) return refuse(*refusal);
          continue;
        case RequestReader::Step::Kind::whole:
          return hand_on();
        case RequestReader::Step::Kind::refused:
          if (phase_ == Phase::head) head_only_ = reader_->head_only();
          return refuse(step.refusal);
      }
    }
  }

  // The head's own facts are kept for its answer: the reader starts on the next request as
  // soon as this one is handed on.
  std::optional<Refusal> judge_head() {
    phase_ = Phase::body;
    end_head();
    stand(Standing::busy);
    const ServedRequest& head = reader_->request();
    keep_alive_ = reader_->keep_alive();
    head_only_ = head.method() == http::verb::head;
    version_ = head.version();
    if (front_.head_check) {
      if (auto refusal = front_.head_check(head, reader_->carries_body())) return refusal;
    }
    admitted_ = true;
    body_due_ = Clock::now() + limits().body_deadline;
    arm_until(body_due_);
    return std::nullopt;
  }

  // While it is written the write's own deadline holds; the body's still counts from the end of
  // the head.
  void send_continue() {
    continue_sent_ = true;
    send(kContinue, [self = shared_from_this()] {
      self->arm_until(self->body_due_);
      self->wait_readable();
    });
  }

  void hand_on() {
    phase_ = Phase::working;
    disarm();
    last_ = ++served_ >= limits().max_requests_per_connection;
    asio::post(front_.workers, [self = shared_from_this(), request = reader_->take()]() mutable {
      Exchange exchange;
      if (!self->front_.closed.load(std::memory_order_acquire)) {
        try {
          exchange = self->front_.handler(std::move(request));
        } catch (...) {
          exchange = refusal_exchange(Refusal{500, "Internal Server Error: the request could not be answered."});
        }
      }
      // Even unanswered, the connection is let go of on the I/O thread, which owns its lists.
      asio::post(self->front_.io, [self, exchange = std::move(exchange)]() mutable {
        if (self->closed_) return;
        const bool keep = self->keep_alive_ && !self->last_ && !exchange.close;
        self->write(std::move(exchange), keep);
      });
    });
  }

  void refuse(const Refusal& refusal) {
    drop_request();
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
      drop_request();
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
      give_back(self->out_);
      self->send_body_piece();
    });
  }

  // Writes `bytes` (held by the connection until `then`) as fast as the peer takes them, its
  // progress watched throughout.
  void send(std::string_view bytes, std::function<void()> then) {
    progress_at_ = Clock::now();
    held_seen_ = unacknowledged_bytes();
    watch_write();
    send_rest(bytes, std::move(then));
  }

  void send_rest(std::string_view bytes, std::function<void()> then) {
    socket_.async_write_some(asio::buffer(bytes.data(), bytes.size()),
                             [self = shared_from_this(), bytes, then = std::move(then)](const error_code& error,
                                                                                        std::size_t taken) mutable {
                               if (error || self->closed_) return self->close_now();
                               self->progress_at_ = Clock::now();
                               if (taken < bytes.size()) return self->send_rest(bytes.substr(taken), std::move(then));
                               then();
                             });
  }

  // The next piece of a file body is read on a worker; the answer ends after the last.
  void send_body_piece() {
    if (!source_ || source_sent_ == source_->length) {
      source_.reset();
      give_back(piece_);
      if (then_close_) return linger();
      return await_request();
    }
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kBodyPieceBytes, source_->length - source_sent_));
    piece_.resize(size);
    reading_file_ = true;
    asio::post(front_.workers, [self = shared_from_this(), size] {
      const ssize_t got = platform::retry_interrupted(
          [&] { return ::pread(self->source_->file.get(), self->piece_.data(), size, static_cast<off_t>(self->source_sent_)); });
      asio::post(self->front_.io, [self, got] { self->write_body_piece(got); });
    });
  }

  void write_body_piece(ssize_t got) {
    reading_file_ = false;
    if (closed_) return;
    // The head announced a length this file no longer reaches (or it cannot be read): only
    // ending the connection tells the client the answer is cut.
    if (got <= 0) return close_now();
    source_sent_ += static_cast<std::uint64_t>(got);
    progress_at_ = Clock::now();
    send_rest(std::string_view(piece_).substr(0, static_cast<std::size_t>(got)),
              [self = shared_from_this()] { self->send_body_piece(); });
  }

  void linger() {
    phase_ = Phase::lingering;
    stand(Standing::done);
    drop_request();
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    arm(limits().linger_timeout);
    wait_readable();
  }

  HttpFront::State& front_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  std::list<Connection*>::iterator open_at_;
  Phase phase_ = Phase::idle;
  std::string buffer_;                   // received, not yet read by the reader
  // None before a request's first byte, and once no request is read any more.
  std::optional<RequestReader> reader_;
  // Whether a head of this connection has been let in: then it is the host's own client's.
  bool admitted_ = false;
  // Of the request being read or answered.
  bool keep_alive_ = false;
  bool head_only_ = false;
  unsigned version_ = 11;
  bool continue_sent_ = false;
  Clock::time_point body_due_;  // the end of the body's deadline
  bool last_ = false;
  // Of the answer being written.
  std::string out_;
  bool then_close_ = false;
  std::optional<BodySource> source_;  // its file body
  std::uint64_t source_sent_ = 0;
  std::string piece_;  // the piece of it being read or written
  bool reading_file_ = false;
  Clock::time_point progress_at_;  // the peer's last progress
  std::size_t held_seen_ = 0;      // unacknowledged at the last look
  std::size_t served_ = 0;
  std::uint64_t generation_ = 0;
  Standing standing_ = Standing::busy;
  std::list<Connection*>::iterator standing_at_;
  bool in_heads_ = false;
  UnjudgedHeads::iterator heads_at_;
  bool closed_ = false;
};

// An accept that failed for want of descriptors or memory: the connections waiting stay queued
// until open ones end.
bool out_of_resources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// The first connection that may be closed for a new one, or none.
Connection* to_spare(HttpFront::State& state) {
  for (auto& list : state.spare) {
    if (!list.empty()) return list.front();
  }
  return nullptr;
}

// A socket that has sent something becomes a connection, one that may be spared closed for it
// at the cap; with none to spare every one is at work, and the new one is refused.
void take_connection(HttpFront::State& state, int fd) {
  if (state.open.size() >= state.cap) {
    Connection* spared = to_spare(state);
    if (!spared) {
      ::close(fd);
      return;
    }
    spared->close_now();
  }
  tcp::socket socket(state.io);
  error_code error;
  socket.assign(tcp::v4(), fd, error);
  if (error) {
    ::close(fd);
    return;
  }
  socket.set_option(tcp::no_delay(true), error);
  socket.non_blocking(true, error);
  std::make_shared<Connection>(state, std::move(socket))->start();
}

enum class Said { something, nothing, ended };

Said what_it_said(int fd) {
  char byte;
  const ssize_t peeked = platform::retry_interrupted([&] { return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT); });
  if (peeked > 0) return Said::something;
  return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Said::nothing : Said::ended;
}

// Out of the epoll set and the list; answers its socket. The registration goes first, whatever
// becomes of the socket: a close removes it only once no process holds the socket any more,
// and a child being spawned holds a copy of every descriptor until its program runs, so an
// event of a socket closed meanwhile would come back for a record that is gone.
int let_go_of_silent(HttpFront::State& state, Silent& silent) {
  const int fd = silent.fd;
  ::epoll_ctl(state.silent_set.native_handle(), EPOLL_CTL_DEL, fd, nullptr);
  state.silent.erase(silent.at);
  return fd;
}

void close_silent(HttpFront::State& state, Silent& silent) { ::close(let_go_of_silent(state, silent)); }

// Each is closed its idle timeout after it was accepted, as a connection is.
void arm_silent_expiry(HttpFront::State& state) {
  state.silent_expiry_armed = true;
  state.silent_expiry.expires_at(state.silent.front().accepted + state.limits.idle_timeout);
  state.silent_expiry.async_wait([&state](const error_code& error) {
    state.silent_expiry_armed = false;
    if (error || !state.acceptor.is_open()) return;
    const auto now = Clock::now();
    while (!state.silent.empty() && state.silent.front().accepted + state.limits.idle_timeout <= now) {
      close_silent(state, state.silent.front());
    }
    if (!state.silent.empty()) arm_silent_expiry(state);
  });
}

// A socket that has sent nothing costs its descriptor and a small record until it speaks: no
// parser, no place under the cap, so that a flood of silent sockets, each back as soon as it is
// closed, neither closes connections nor is closed for them, and the kernel's queue of
// connections to accept stays short. One the set cannot take is closed.
void hold_silent(HttpFront::State& state, int fd) {
  auto at = state.silent.insert(state.silent.end(), Silent{fd, Clock::now(), {}});
  at->at = at;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.ptr = &*at;
  if (::epoll_ctl(state.silent_set.native_handle(), EPOLL_CTL_ADD, fd, &event) != 0) {
    state.silent.erase(at);
    ::close(fd);
    return;
  }
  if (!state.silent_expiry_armed) arm_silent_expiry(state);
}

// The silent sockets that have spoken become connections; those closed before a byte go.
void watch_silent(HttpFront::State& state) {
  state.silent_set.async_wait(asio::posix::stream_descriptor::wait_read, [&state](const error_code& error) {
    if (error || !state.acceptor.is_open()) return;
    std::array<epoll_event, 64> events;
    int ready = 0;
    do {
      ready = platform::retry_interrupted([&] {
        return ::epoll_wait(state.silent_set.native_handle(), events.data(), static_cast<int>(events.size()), 0);
      });
      for (int k = 0; k < ready; ++k) {
        Silent& silent = *static_cast<Silent*>(events[static_cast<std::size_t>(k)].data.ptr);
        switch (what_it_said(silent.fd)) {
          case Said::nothing:
            break;
          case Said::something:
            take_connection(state, let_go_of_silent(state, silent));
            break;
          case Said::ended:
            close_silent(state, silent);
            break;
        }
      }
    } while (ready == static_cast<int>(events.size()));
    watch_silent(state);
  });
}

// A socket just accepted: held silent while it has said nothing and there is room, else a
// connection.
void take(HttpFront::State& state, int fd) {
  switch (what_it_said(fd)) {
    case Said::ended:
      ::close(fd);
      return;
    case Said::nothing:
      if (state.silent.size() < state.silent_room) return hold_silent(state, fd);
      break;
    case Said::something:
      break;
  }
  take_connection(state, fd);
}

// Accepts one connection on each readiness of the listening socket, so that its reads take
// turns with those of the connections open (many accepted at once would have as many heads read
// side by side, all held together); each is close-on-exec and non-blocking from its accept on,
// so that no child spawned meanwhile (the opener's) inherits it. The front's own state outlives
// every handler of its I/O thread: the front runs that thread until no handler is left before
// it lets go of it.
void accept_next(HttpFront::State* state) {
  state->acceptor.async_wait(tcp::acceptor::wait_read, [state](const error_code& error) {
    // The front is closing: nothing more is accepted, so none is left that nothing closes.
    if (error || !state->acceptor.is_open()) return;
    for (;;) {
      const int fd = platform::retry_interrupted([&] {
        return ::accept4(state->acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      });
      if (fd >= 0) {
        take(*state, fd);
        break;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      if (out_of_resources(errno)) {
        state->accept_pause.expires_after(std::chrono::milliseconds(100));
        state->accept_pause.async_wait([state](const error_code& paused) {
          if (!paused) accept_next(state);
        });
        return;
      }
      // Any other failure is that one connection's (ended before it was taken: ECONNABORTED),
      // and the next may be waiting behind it.
    }
    accept_next(state);
  });
}

void stop_accepting_and_close(HttpFront::State& state) {
  error_code ignored;
  state.acceptor.close(ignored);
  state.accept_pause.cancel();
  state.silent_expiry.cancel();
  while (!state.silent.empty()) close_silent(state, state.silent.front());
  state.silent_set.close(ignored);
  while (!state.open.empty()) state.open.front()->close_now();
}

// The descriptors open in this process now.
std::size_t open_descriptors() {
  std::size_t open = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
       entry.increment(error)) {
    ++open;
  }
  return open;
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
  // Closed on exec from the start, as every socket it accepts is.
  const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listening < 0) {
    error = error_code(errno, boost::system::system_category());
  } else {
    state->acceptor.assign(endpoint.protocol(), listening, error);
    if (error) ::close(listening);
  }
  if (!error) state->acceptor.non_blocking(true, error);
  if (!error) state->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error && limits.accept_deferral.count() > 0) {
    // A connection that has sent nothing waits in the kernel for a while before it is
    // accepted: a client that speaks at once costs the front nothing until it has, and a
    // silent one is held silent after it. Where the kernel cannot hold it (its queue of
    // half-open connections full) it is accepted at once.
    const int seconds = static_cast<int>(limits.accept_deferral.count());
    if (::setsockopt(state->acceptor.native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds) != 0) {
      error = error_code(errno, boost::system::system_category());
    }
  }
  if (!error) {
    const int set = ::epoll_create1(EPOLL_CLOEXEC);
    if (set < 0) {
      error = error_code(errno, boost::system::system_category());
    } else {
      state->silent_set.assign(set, error);
    }
  }
  if (!error) state->acceptor.bind(endpoint, error);
  if (!error) state->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (!error) state->port = state->acceptor.local_endpoint(error).port();
  if (error) return std::unexpected(ListenError{error.message()});
  rlimit files{};
  const std::uint64_t file_limit = ::getrlimit(RLIMIT_NOFILE, &files) != 0 ? 0
                                   : files.rlim_cur == RLIM_INFINITY ? std::numeric_limits<std::uint64_t>::max()
                                                                      : files.rlim_cur;
  const std::size_t open = open_descriptors();
  state->cap = connection_cap(limits, file_limit, open);
  state->silent_room = silent_allowance(limits, file_limit, open);
  return std::unique_ptr<HttpFront>(new HttpFront(std::move(state)));
}

HttpFront::HttpFront(std::shared_ptr<State> state) : state_(std::move(state)) {}

// The I/O thread is not stopped but left to run out: every handler it still holds runs, and
// finds its connection closed, so that none is left to be destroyed with the front.
HttpFront::~HttpFront() {
  State& state = *state_;
  if (state.io_thread.joinable()) {
    std::promise<void> all_closed;
    asio::post(state.io, [&] {
      stop_accepting_and_close(state);
      state.closed.store(true, std::memory_order_release);
      all_closed.set_value();
    });
    all_closed.get_future().wait();
    // What a worker hands back to a connection closed meanwhile is dropped on the I/O thread.
    state.workers.join();
    state.keep_running.reset();
    state.io_thread.join();
  } else {
    stop_accepting_and_close(state);
    state.workers.join();
  }
}

std::size_t connection_cap(const FrontLimits& limits, std::uint64_t open_file_limit, std::size_t open_descriptors) {
  const std::uint64_t taken = std::uint64_t{open_descriptors} + limits.reserved_descriptors;
  const std::uint64_t room = open_file_limit > taken ? open_file_limit - taken : 1;
  const std::uint64_t most = std::max<std::size_t>(limits.max_connections, 1);
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(room, 1, most));
}

std::size_t silent_allowance(const FrontLimits& limits, std::uint64_t open_file_limit, std::size_t open_descriptors) {
  const std::uint64_t taken =
      std::uint64_t{open_descriptors} + limits.reserved_descriptors + connection_cap(limits, open_file_limit, open_descriptors);
  const std::uint64_t room = open_file_limit > taken ? open_file_limit - taken : 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(room, limits.max_silent_connections));
}

std::uint16_t HttpFront::port() const { return state_->port; }

void HttpFront::start() {
  accept_next(state_.get());
  watch_silent(*state_);
  state_->io_thread = std::thread([state = state_.get()] { state->io.run(); });
}

}  // namespace kestrum::shell
