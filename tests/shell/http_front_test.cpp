// The front on fronts of the tests' own, with short deadlines and small limits: an answer's
// write ends when the peer has taken no byte of it for the write stall, never because the
// whole answer takes a reader that keeps reading longer; the connections are a few thousand at
// most, whatever the open-file limit, and sockets that have said nothing take no place among
// them; at the cap those that are done go first, then those never let in, the oldest first,
// and one the host answered and keeps alive only when none is left, never one at work; what
// strangers' unjudged heads hold is bounded in all, the largest ended first; a body's deadline
// counts from the end of its head; the time the front reads its own file is not the peer's;
// and a front that is let go of, even while clients connect and hold their sockets, closes all
// it accepted, runs no call queued, and stops what it started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "answering_front.hpp"
#include "http_client.hpp"
#include "shell/http_front.hpp"

namespace kestrum::shell {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kStall = 500ms;
using testing::kLargeBody;
using testing::kLetIn;
using testing::read_answer;

std::unique_ptr<HttpFront> start_stalling_front(std::chrono::milliseconds stall = kStall) {
  FrontLimits limits;
  limits.write_stall = stall;
  return testing::start_answering_front(limits);
}

// A connection whose receive window is small, so that the server's writes wait for its reads.
int connect_narrow(std::uint16_t port) {
  const int fd = testing::connect_loopback(port);
  int size = 16 << 10;
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return fd;
}

// Reads until the server closes, `pause` after every read of at most `piece` bytes; answers the
// bytes read.
std::size_t read_slowly(int fd, std::size_t piece, std::chrono::milliseconds pause) {
  std::string chunk(piece, '\0');
  std::size_t total = 0;
  for (;;) {
    if (testing::poll_one(fd, POLLIN, 20000) <= 0) return total;
    const ssize_t got = testing::receive_some(fd, chunk.data(), chunk.size());
    if (got <= 0) return total;
    total += static_cast<std::size_t>(got);
    std::this_thread::sleep_for(pause);
  }
}

// Whether the server has ended the connection: what it had sent is read, and its end follows
// within a moment.
bool ended_by_server(int fd) {
  std::string chunk(1u << 20, '\0');
  const auto until = Clock::now() + 300ms;
  while (Clock::now() < until) {
    if (testing::poll_one(fd, POLLIN, 50) <= 0) continue;
    if (testing::receive_some(fd, chunk.data(), chunk.size()) <= 0) return true;
  }
  return false;
}

// Of a row of 'x' (closed) and '.' (open), the open ones after the last closed one.
std::size_t kept_at_the_end(const std::string& row) {
  const std::size_t last_closed = row.rfind('x');
  return last_closed == std::string::npos ? row.size() : row.size() - last_closed - 1;
}

TEST(HttpFront, AnAnswersWriteEndsWhenThePeerStopsTakingItNotWhenItIsLong) {
  const auto front = start_stalling_front();
  ASSERT_TRUE(front);
  const std::string request = "GET / HTTP/1.1\r\nHost: in\r\nConnection: close\r\n\r\n";

  const int slow = connect_narrow(front->port());
  ASSERT_GE(slow, 0);
  ASSERT_TRUE(testing::send_all(slow, request));
  const auto began = Clock::now();
  const std::size_t read = read_slowly(slow, 64u << 10, 10ms);
  const auto took = Clock::now() - began;
  ::close(slow);
  EXPECT_GT(read, kLargeBody);
  EXPECT_LT(read, kLargeBody + 1024);
  // Else the reader was not slow enough to tell a deadline of progress from one of the whole.
  EXPECT_GT(took, 3 * kStall);

  const int stopped = connect_narrow(front->port());
  ASSERT_GE(stopped, 0);
  ASSERT_TRUE(testing::send_all(stopped, request));
  std::this_thread::sleep_for(3 * kStall);
  EXPECT_LT(read_slowly(stopped, 1u << 20, 0ms), kLargeBody) << "a peer that took nothing kept its answer";
  ::close(stopped);
  std::printf("%zu bytes taken in %.1f s by a reader that kept reading, against a stall of %.1f s\n", read,
              std::chrono::duration<double>(took).count(), std::chrono::duration<double>(kStall).count());
}

// With the sockets' own buffers, a peer that never reads is ended the write stall after the
// kernel stopped taking its answer's bytes, however much the buffers held: still served a
// little before it, ended a little after.
TEST(HttpFront, APeerThatNeverReadsIsEndedTheStallAfterItsBuffersFilled) {
  // Long enough that a moment's lateness of the test's own looks is a small part of it.
  constexpr auto kLongStall = 1000ms;
  const auto front = start_stalling_front(kLongStall);
  ASSERT_TRUE(front);
  struct Probe {
    double after_stalls;  // when it is looked at, in write stalls after the buffers filled
    bool ended;
  };
  const Probe probes[] = {{0.6, false}, {1.5, true}};
  std::vector<int> fds;
  for (std::size_t k = 0; k < std::size(probes); ++k) {
    fds.push_back(testing::connect_loopback(front->port()));
    ASSERT_GE(fds.back(), 0);
    ASSERT_TRUE(testing::send_all(fds.back(), kLetIn));
  }
  // The buffers are full once what the peers hold stops growing.
  std::vector<int> held(fds.size(), -1);
  auto filled = Clock::now();
  for (auto steady_since = Clock::now(); Clock::now() - steady_since < 200ms;) {
    std::this_thread::sleep_for(10ms);
    for (std::size_t k = 0; k < fds.size(); ++k) {
      int bytes = 0;
      ::ioctl(fds[k], FIONREAD, &bytes);
      if (bytes != held[k]) {
        held[k] = bytes;
        filled = steady_since = Clock::now();
      }
    }
    ASSERT_LT(Clock::now() - filled, 10s) << "the peers' buffers never filled";
  }
  for (std::size_t k = 0; k < std::size(probes); ++k) {
    std::this_thread::sleep_until(filled + std::chrono::duration_cast<Clock::duration>(probes[k].after_stalls * kLongStall));
    EXPECT_EQ(ended_by_server(fds[k]), probes[k].ended)
        << probes[k].after_stalls << " stalls after the buffers filled, holding " << held[k] << " bytes";
  }
  for (int fd : fds) ::close(fd);
}

// The time the front's worker takes to read its own file is not the peer's: with the one
// worker busy with another call for several write stalls, a reader that keeps reading still
// gets the whole file, its next piece read once the worker is free.
TEST(HttpFront, TheTimeTheFrontTakesToReadItsFileIsNotCountedAgainstThePeer) {
  constexpr std::size_t kFile = 4u << 20;
  char path[] = "/tmp/front-file-XXXXXX";
  const int made = ::mkstemp(path);
  ASSERT_GE(made, 0);
  ASSERT_EQ(::ftruncate(made, kFile), 0);
  ::close(made);
  FrontLimits limits;
  limits.write_stall = kStall;
  limits.workers = 1;
  auto front = HttpFront::listen(
      0, limits,
      [&path](ServedRequest request) {
        Exchange exchange;
        exchange.answer.result(http::status::ok);
        if (request.target() == "/busy") {
          std::this_thread::sleep_for(4 * kStall);
        } else {
          exchange.file = BodySource{platform::UniqueDescriptor(::open(path, O_RDONLY | O_CLOEXEC)), kFile};
        }
        return exchange;
      },
      {}, "\"too large\"");
  ASSERT_TRUE(front);
  (*front)->start();
  const int reader = connect_narrow((*front)->port());
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(testing::send_all(reader, "GET /file HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"));
  std::thread busy([&] {
    std::this_thread::sleep_for(kStall);
    testing::exchange_once((*front)->port(), "GET /busy HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  });
  const std::size_t read = read_slowly(reader, 16u << 10, 5ms);
  busy.join();
  ::close(reader);
  ::unlink(path);
  EXPECT_GT(read, kFile);
}

// A cap of `connections`, whatever the process holds open now: the reserve takes the rest.
FrontLimits capped_at(std::size_t connections) {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  std::size_t open = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
  FrontLimits limits;
  // The front counts its own listening socket among the open descriptors.
  limits.reserved_descriptors = files.rlim_cur - open - 1 - connections;
  return limits;
}

// At the cap, the connections never let in are closed for new ones, the oldest first; a
// connection the host answered, idle between its requests, stays and is answered again.
TEST(HttpFront, AtTheCapStrangersGoOldestFirstAndTheHostsOwnConnectionStays) {
  constexpr std::size_t kCap = 20;
  constexpr std::size_t kStrangers = 50;
  const auto front = testing::start_answering_front(capped_at(kCap), 10);
  ASSERT_TRUE(front);
  const int own = testing::connect_loopback(front->port());
  ASSERT_GE(own, 0);
  ASSERT_TRUE(testing::send_all(own, kLetIn));
  ASSERT_TRUE(read_answer(own, 10));
  std::vector<int> strangers;
  for (std::size_t k = 0; k < kStrangers; ++k) {
    strangers.push_back(testing::connect_begun(front->port()));
    ASSERT_GE(strangers.back(), 0);
  }
  // The last stranger is accepted once the others are.
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(testing::send_all(own, kLetIn));
  const std::string again = testing::read_until_closed(own, 2000ms);
  EXPECT_TRUE(again.starts_with("HTTP/1.1 200 OK\r\n")) << again;
  std::string closed;
  for (int fd : strangers) closed += testing::closed_by_server(fd) ? 'x' : '.';
  ::close(own);
  for (int fd : strangers) ::close(fd);
  // The cap holds the host's own connection and the newest strangers (the front's own
  // descriptors, opened after the reserve was reckoned, take a few of its places).
  const std::size_t kept = kept_at_the_end(closed);
  EXPECT_EQ(closed, std::string(kStrangers - kept, 'x') + std::string(kept, '.'));
  EXPECT_GE(kept, kCap - 5);
  EXPECT_LT(kept, kCap);
}

// The connections open at once are at most 4,096, under an open-file limit of half a million
// (as systemd gives) as under 20,000; below that, the limit less those open and the reserve;
// and never none. Beside them, sockets that have said nothing take what the limit leaves past
// the connections and the reserve, at most 16,384.
TEST(HttpFront, TheConnectionCapIsAFewThousandWhateverTheOpenFileLimit) {
  struct Case {
    std::uint64_t file_limit;
    std::size_t open;
    std::size_t cap;
    std::size_t silent;
  };
  const FrontLimits limits;  // 4,096 connections, 16,384 silent sockets, 128 descriptors in reserve
  const Case cases[] = {
      {524288, 20, 4096, 16384},
      {20000, 20, 4096, 20000 - 20 - 128 - 4096},
      {std::numeric_limits<std::uint64_t>::max(), 20, 4096, 16384},
      {4096 + 148 + 10, 20, 4096, 10},
      {4096 + 148, 20, 4096, 0},
      {4096 + 147, 20, 4095, 0},
      {1500, 20, 1352, 0},
      {1024, 1000, 1, 0},
      {0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(connection_cap(limits, c.file_limit, c.open), c.cap) << c.file_limit << " files, " << c.open << " open";
    EXPECT_EQ(silent_allowance(limits, c.file_limit, c.open), c.silent) << c.file_limit << " files, " << c.open << " open";
  }
}

// Whether the server has let go of a connection it was done with, whose sending side it had
// already shut: a byte sent to a socket it closed is answered with a reset, which a lingering
// one reads and drops. The bytes go to all first, so that one wait serves them all; the
// sockets send without Nagle's wait, which would hold a byte until the last was acknowledged.
std::string let_go(const std::vector<int>& fds) {
  for (int fd : fds) testing::send_all(fd, "x");
  std::this_thread::sleep_for(30ms);
  std::string row;
  for (int fd : fds) row += testing::poll_one(fd, 0, 0) == 1 ? 'x' : '.';
  return row;
}

// At the cap, each new connection closes one that is done (its answer sent, waiting for its
// peer to close), the oldest first, then one never let in, the oldest first, and never one the
// host answered and keeps alive while another is left. They were opened the host's own first
// and the done last, so that closing by age alone would go the other way.
TEST(HttpFront, AtTheCapTheDoneGoFirstThenStrangersAndTheHostsOwnLast) {
  constexpr std::size_t kEach = 4;
  constexpr std::size_t kNewcomers = 2 * kEach + 2;
  FrontLimits limits;
  limits.max_connections = 3 * kEach;
  // Nothing ends by its own deadline while the test looks.
  limits.idle_timeout = limits.linger_timeout = limits.header_deadline = 30s;
  const auto front = testing::start_answering_front(limits, 10);
  ASSERT_TRUE(front);
  auto connect = [&] {
    const int fd = testing::connect_loopback(front->port());
    EXPECT_GE(fd, 0);
    return fd;
  };
  auto connect_stranger = [&] {
    const int fd = testing::connect_begun(front->port());
    EXPECT_GE(fd, 0);
    return fd;
  };
  std::vector<int> own, strangers, done, newcomers;
  for (std::size_t k = 0; k < kEach; ++k) {
    own.push_back(connect());
    ASSERT_TRUE(testing::send_all(own.back(), kLetIn));
    ASSERT_TRUE(read_answer(own.back(), 10));
  }
  for (std::size_t k = 0; k < kEach; ++k) strangers.push_back(connect_stranger());
  std::this_thread::sleep_for(50ms);
  for (std::size_t k = 0; k < kEach; ++k) {
    done.push_back(connect());
    int one = 1;
    ::setsockopt(done.back(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ASSERT_TRUE(testing::send_all(done.back(), "GET / HTTP/1.1\r\nHost: out\r\n\r\n"));
    ASSERT_TRUE(testing::read_until_closed(done.back(), 2000ms).starts_with("HTTP/1.1 403 ")) << k;
  }
  auto closed = [](const std::vector<int>& fds) {
    std::string row;
    for (int fd : fds) row += testing::closed_by_server(fd) ? 'x' : '.';
    return row;
  };
  auto row_of = [](std::size_t ended) { return std::string(ended, 'x') + std::string(kEach - ended, '.'); };
  EXPECT_EQ(let_go(done) + closed(strangers) + closed(own), std::string(3 * kEach, '.'));
  // As many again that have said nothing take no place and close none.
  std::vector<int> silent;
  for (std::size_t k = 0; k < 3 * kEach; ++k) silent.push_back(connect());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(let_go(done) + closed(strangers) + closed(own), std::string(3 * kEach, '.')) << "silent connections took places";
  for (std::size_t n = 1; n <= kNewcomers; ++n) {
    newcomers.push_back(connect_stranger());
    std::this_thread::sleep_for(50ms);
    const std::string expected = row_of(std::min(n, kEach)) + row_of(std::clamp(n, kEach, 2 * kEach) - kEach) +
                                 row_of(0);
    EXPECT_EQ(let_go(done) + closed(strangers) + closed(own), expected) << n << " newcomers";
  }
  // Past the strangers that were there, the newcomers go, the oldest first.
  EXPECT_EQ(closed(newcomers), std::string(kNewcomers - 2 * kEach, 'x') + std::string(2 * kEach, '.'));
  for (int fd : own) {
    EXPECT_TRUE(testing::send_all(fd, kLetIn));
    EXPECT_TRUE(read_answer(fd, 10));
  }
  for (const auto* fds : {&own, &strangers, &done, &newcomers, &silent}) {
    for (int fd : *fds) ::close(fd);
  }
}

// At a cap filled with connections the host let in, a newcomer closes one of them, the one that
// has waited longest between its requests, and is answered; one that has begun its next request,
// its head or its body, is at work and is never closed for it, so with none idle the newcomer
// is refused. Each is let in and answered once first; those at work are the oldest, so that
// closing by age alone would end them, and are answered once they finish.
TEST(HttpFront, AtACapOfConnectionsLetInANewcomerClosesOneIdleNeverOneAtWork) {
  struct Case {
    const char* what;
    std::size_t cap;
    std::size_t at_work;        // the oldest, with their next request begun
    const char* begun;          // what they have sent of it
    const char* finish;         // and what ends it
    bool newcomer_answered;
    const char* closed;         // of the connections let in, oldest first: 'x' closed, '.' open
  };
  const Case cases[] = {
      {"all idle", 4, 0, "", "", true, "x..."},
      {"the oldest mid-head", 4, 1, "GET / HTTP/1.1\r\n", "Host: in\r\n\r\n", true, ".x.."},
      {"the oldest mid-body", 4, 1, "POST / HTTP/1.1\r\nHost: in\r\nContent-Length: 14\r\n\r\nfour", "teen bytes", true,
       ".x.."},
      {"the only one mid-head", 1, 1, "GET / HTTP/1.1\r\n", "Host: in\r\n\r\n", false, "."},
  };
  for (const Case& c : cases) {
    FrontLimits limits;
    limits.max_connections = c.cap;
    // Nothing ends by its own deadline while the test looks.
    limits.idle_timeout = limits.header_deadline = limits.body_deadline = 30s;
    const auto front = testing::start_answering_front(limits, 10);
    ASSERT_TRUE(front) << c.what;
    std::vector<int> let_in;
    for (std::size_t k = 0; k < c.cap; ++k) {
      let_in.push_back(testing::connect_loopback(front->port()));
      ASSERT_GE(let_in.back(), 0) << c.what;
      ASSERT_TRUE(testing::send_all(let_in.back(), kLetIn)) << c.what;
      ASSERT_TRUE(read_answer(let_in.back(), 10)) << c.what << ": connection " << k;
    }
    for (std::size_t k = 0; k < c.at_work; ++k) ASSERT_TRUE(testing::send_all(let_in[k], c.begun)) << c.what;
    std::this_thread::sleep_for(50ms);
    const int newcomer = testing::connect_loopback(front->port());
    ASSERT_GE(newcomer, 0) << c.what;
    testing::send_all(newcomer, kLetIn);
    EXPECT_EQ(read_answer(newcomer, 10), c.newcomer_answered) << c.what;
    std::string closed;
    for (int fd : let_in) closed += testing::closed_by_server(fd) ? 'x' : '.';
    EXPECT_EQ(closed, c.closed) << c.what;
    for (std::size_t k = 0; k < c.at_work; ++k) {
      EXPECT_TRUE(testing::send_all(let_in[k], c.finish) && read_answer(let_in[k], 10)) << c.what << ": connection " << k;
    }
    ::close(newcomer);
    for (int fd : let_in) ::close(fd);
  }
}

// Unfinished heads together hold no more than their budget: past it, the one that holds the most
// is ended, of heads alike the one that began first, so that a small head that began before
// them all and comes in pieces outlasts them and is answered, and a whole request is still let
// in and answered.
TEST(HttpFront, UnfinishedHeadsAreEndedLargestFirstPastTheirBudget) {
  constexpr std::size_t kBudget = 256u << 10;
  constexpr std::size_t kHeads = 20;
  constexpr std::size_t kPart = 30000;  // of a head
  const std::string line = "GET / HTTP/1.1\r\nX: ";
  const std::size_t held = line.size() + kPart;  // by each
  FrontLimits limits;
  limits.max_unjudged_head_bytes = kBudget;
  const auto front = testing::start_answering_front(limits, 10);
  ASSERT_TRUE(front);
  const int small = testing::connect_loopback(front->port());
  ASSERT_GE(small, 0);
  ASSERT_TRUE(testing::send_all(small, "GET / HTTP/1.1\r\n"));
  std::this_thread::sleep_for(20ms);
  std::vector<int> heads;
  for (std::size_t k = 0; k < kHeads; ++k) {
    heads.push_back(testing::connect_loopback(front->port()));
    ASSERT_GE(heads.back(), 0);
    ASSERT_TRUE(testing::send_all(heads.back(), line + std::string(kPart, 'v')));
    // Each is read before the next begins.
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(200ms);
  const std::string answer = testing::exchange_once(front->port(), kLetIn, 2000ms);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  std::string closed;
  for (int fd : heads) closed += testing::closed_by_server(fd) ? 'x' : '.';
  EXPECT_FALSE(testing::closed_by_server(small)) << "the small head was ended for the large ones";
  EXPECT_TRUE(testing::send_all(small, "Host: in\r\n\r\n") && read_answer(small, 10)) << "the small head's request";
  ::close(small);
  for (int fd : heads) ::close(fd);
  // The whole request's few bytes may have ended one more.
  const std::size_t kept = kept_at_the_end(closed);
  EXPECT_EQ(closed, std::string(kHeads - kept, 'x') + std::string(kept, '.'));
  EXPECT_LE(kept, kBudget / held);
  EXPECT_GE(kept, kBudget / held - 1);
}

// A head that holds no more than the budget shared among the cap is never ended for the
// budget, whatever pieces it comes in: with the budget pinned by a head of 4 KiB in every place
// (one byte more on any ends one), fresh heads of about 2 KB, whole, in one piece or in three,
// are each let in and answered.
TEST(HttpFront, AHeadWithinItsShareOfTheBudgetIsNeverEndedWhateverItsPieces) {
  constexpr std::size_t kCap = 32;
  constexpr std::size_t kShare = 4096;
  struct Case {
    const char* what;
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {"2,110 bytes in one piece", {2110}},
      {"2,233 bytes in one piece", {2233}},
      {"2,110 bytes in three pieces", {1000, 1100, 10}},
  };
  FrontLimits limits;
  limits.max_connections = kCap;
  limits.max_unjudged_head_bytes = kCap * kShare;
  // Nothing ends by its own deadline while the test looks.
  limits.idle_timeout = limits.header_deadline = 30s;
  const auto front = testing::start_answering_front(limits, 10);
  ASSERT_TRUE(front);
  std::vector<int> pins;
  for (std::size_t k = 0; k < kCap; ++k) {
    pins.push_back(testing::connect_loopback(front->port()));
    ASSERT_GE(pins.back(), 0);
    const std::string line = "GET / HTTP/1.1\r\nX: ";
    ASSERT_TRUE(testing::send_all(pins.back(), line + std::string(kShare - line.size(), 'v')));
  }
  // The budget is full: one byte more ends the head that holds it.
  ASSERT_TRUE(testing::send_all(pins.back(), "v"));
  const auto until = Clock::now() + 20s;
  while (!testing::closed_by_server(pins.back()) && Clock::now() < until) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(testing::closed_by_server(pins.back())) << "the pinned heads did not fill the budget";
  for (const Case& c : cases) {
    const int fresh = testing::connect_loopback(front->port());
    ASSERT_GE(fresh, 0) << c.what;
    int one = 1;
    ::setsockopt(fresh, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::size_t whole = 0;
    for (std::size_t piece : c.pieces) whole += piece;
    const std::string line = "GET / HTTP/1.1\r\nHost: in\r\nX: ";
    const std::string request = line + std::string(whole - line.size() - 4, 'v') + "\r\n\r\n";
    std::size_t at = 0;
    for (std::size_t piece : c.pieces) {
      // Each read apart.
      if (at > 0) std::this_thread::sleep_for(50ms);
      ASSERT_TRUE(testing::send_all(fresh, std::string_view(request).substr(at, piece))) << c.what;
      at += piece;
    }
    EXPECT_TRUE(read_answer(fresh, 10)) << c.what << " was not answered";
    ::close(fresh);
  }
  for (int fd : pins) ::close(fd);
}

// A front that is let go of stops accepting and closes its connections.
TEST(HttpFront, AFrontLetGoOfClosesItsConnectionsAndItsPort) {
  auto front = testing::start_answering_front(FrontLimits{}, 10);
  ASSERT_TRUE(front);
  const std::uint16_t port = front->port();
  const int idle = testing::connect_begun(port);
  ASSERT_GE(idle, 0);
  ASSERT_TRUE(testing::exchange_once(port, "GET / HTTP/1.1\r\nHost: in\r\nConnection: close\r\n\r\n").starts_with("HTTP/1.1"));
  front.reset();
  EXPECT_EQ(testing::poll_one(idle, POLLIN, 1000), 1);
  EXPECT_TRUE(testing::closed_by_server(idle));
  ::close(idle);
  EXPECT_LT(testing::connect_loopback(port), 0) << "the port still accepts";
}

// A front let go of waits for a handler at work, but runs none of the calls queued behind it:
// their connections are closed, so that their answers could go nowhere.
TEST(HttpFront, AFrontLetGoOfRunsNoCallQueuedBehindOneAtWork) {
  FrontLimits limits;
  limits.workers = 1;
  std::atomic<int> runs{0};
  std::promise<void> first_began;
  auto began = first_began.get_future();
  auto front = HttpFront::listen(
      0, limits,
      [&](ServedRequest) {
        if (runs++ == 0) {
          first_began.set_value();
          std::this_thread::sleep_for(300ms);
        }
        Exchange exchange;
        exchange.answer.result(http::status::ok);
        return exchange;
      },
      {}, "\"too large\"");
  ASSERT_TRUE(front);
  (*front)->start();
  std::vector<int> fds;
  for (int k = 0; k < 3; ++k) {
    fds.push_back(testing::connect_loopback((*front)->port()));
    ASSERT_GE(fds.back(), 0);
    ASSERT_TRUE(testing::send_all(fds.back(), kLetIn));
    if (k == 0) {
      ASSERT_EQ(began.wait_for(5s), std::future_status::ready);
    }
  }
  // The two behind it are read and queued for the one worker.
  std::this_thread::sleep_for(100ms);
  front->reset();
  EXPECT_EQ(runs.load(), 1);
  for (int fd : fds) ::close(fd);
}

// A body must be whole within its deadline of the end of its head, whether or not its client
// waited for 100 Continue first: one that trickles in, a byte far within any pause a deadline
// would allow, is ended then, and one that comes within it is answered.
TEST(HttpFront, ABodysDeadlineCountsFromTheEndOfItsHead) {
  constexpr auto kLargeBodyDeadline = 800ms;
  constexpr auto kTrickle = 40ms;
  FrontLimits limits;
  limits.body_deadline = kLargeBodyDeadline;
  const auto front = testing::start_answering_front(limits, 10);
  ASSERT_TRUE(front);
  for (const bool expects_continue : {false, true}) {
    for (const std::size_t body : {std::size_t{10}, std::size_t{100}}) {
      const int fd = testing::connect_loopback(front->port());
      ASSERT_GE(fd, 0);
      ASSERT_TRUE(testing::send_all(fd, "POST / HTTP/1.1\r\nHost: in\r\n" +
                                            std::string(expects_continue ? "Expect: 100-continue\r\n" : "") +
                                            "Content-Length: " + std::to_string(body) + "\r\n\r\n"));
      const auto head_sent = Clock::now();
      if (expects_continue) {
        const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
        std::string received(interim.size(), '\0');
        ASSERT_EQ(testing::poll_one(fd, POLLIN, 2000), 1);
        ASSERT_EQ(testing::receive_some(fd, received.data(), received.size(), MSG_WAITALL),
                  static_cast<ssize_t>(interim.size()));
        ASSERT_EQ(received, interim);
      }
      // Sent a byte at a time until the body is whole or the server has ended the connection.
      bool ended = false;
      for (std::size_t sent = 0; sent < body && !ended; ++sent) {
        std::this_thread::sleep_for(kTrickle);
        ended = testing::closed_by_server(fd) || !testing::send_all(fd, "x");
      }
      const std::string rest = testing::read_until_closed(fd, 2000ms);
      const auto took = Clock::now() - head_sent;
      ::close(fd);
      const std::string what = std::to_string(body) + " bytes" + (expects_continue ? " after 100 Continue" : "");
      if (body * kTrickle < kLargeBodyDeadline) {
        EXPECT_FALSE(ended) << what;
        EXPECT_TRUE(rest.starts_with("HTTP/1.1 200 OK\r\n")) << what << ": " << rest;
      } else {
        EXPECT_TRUE(ended || rest.empty()) << what << ": " << rest;
        EXPECT_GE(took, kLargeBodyDeadline) << what;
        EXPECT_LT(took, kLargeBodyDeadline + 500ms) << what;
      }
    }
  }
}

// A front let go of while four clients connect as fast as they can, half of them calling,
// closes every connection it accepted, even one whose accept had completed when its acceptor
// closed and whose handler runs after, and leaves nothing of its own behind for the handlers
// that are left: round after round, each let go of a few milliseconds after it started. When
// the clients hold their sockets open until the front is gone, no connection it accepted waits
// out its idle timeout: each is let go of in far less.
TEST(HttpFront, AFrontLetGoOfWhileClientsConnectClosesAllItAccepted) {
  struct Case {
    const char* what;
    bool clients_hold;  // every socket until the front is gone; each then says something first
  };
  const Case cases[] = {{"clients that close at once", false}, {"clients that hold their sockets", true}};
  constexpr int kRounds = 20;
  constexpr auto kBound = 20s;
  FrontLimits limits;
  limits.idle_timeout = 20s;
  // Well under the idle timeout, with the sanitizer's room on a loaded machine.
  constexpr auto kLetGoWithin = 2s;
  for (const Case& c : cases) {
    const auto began = Clock::now();
    int rounds = 0;
    std::atomic<std::size_t> connections{0};
    Clock::duration slowest{};
    for (; rounds < kRounds && Clock::now() - began < kBound; ++rounds) {
      auto front = testing::start_answering_front(limits, 10);
      ASSERT_TRUE(front);
      const std::uint16_t port = front->port();
      std::atomic<bool> done{false};
      std::vector<std::vector<int>> held(4);
      std::vector<std::thread> clients;
      for (int k = 0; k < 4; ++k) {
        clients.emplace_back([&, k] {
          while (!done) {
            const int fd = testing::connect_loopback(port);
            if (fd < 0) continue;
            ++connections;
            if (k % 2 == 1) {
              testing::send_all(fd, kLetIn);
            } else if (c.clients_hold) {
              testing::send_all(fd, "G");
            }
            if (c.clients_hold) {
              held[k].push_back(fd);
            } else {
              ::close(fd);
            }
          }
        });
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2 + rounds % 8));
      const auto letting_go = Clock::now();
      front.reset();
      const auto took = Clock::now() - letting_go;
      slowest = std::max(slowest, took);
      done = true;
      for (auto& client : clients) client.join();
      for (const auto& fds : held) {
        for (int fd : fds) ::close(fd);
      }
      EXPECT_LT(took, kLetGoWithin) << c.what << ", round " << rounds;
      EXPECT_LT(testing::connect_loopback(port), 0) << c.what << ", round " << rounds << ": the port still accepts";
    }
    std::printf("%s: %d fronts let go of while four clients connected, %zu connections made, in %.1f s; the slowest "
                "let go of in %.0f ms\n",
                c.what, rounds, connections.load(), std::chrono::duration<double>(Clock::now() - began).count(),
                std::chrono::duration<double, std::milli>(slowest).count());
    EXPECT_GE(rounds, 5) << c.what;
  }
}

}  // namespace
}  // namespace kestrum::shell
