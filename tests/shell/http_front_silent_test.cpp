// The front's sockets that have sent nothing, held beside its connections: each becomes a
// connection once it speaks, under the cap, and is let go of once its peer ends, even while
// children are spawned, whom none is handed; they are held only within what the open-file limit
// leaves past the cap and the reserve; and beside them, the heads of connections let in stay
// outside the strangers' budget.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "answering_front.hpp"
#include "http_client.hpp"
#include "shell/http_front.hpp"

extern char** environ;

namespace kestrum::shell {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The descriptors this process holds now.
std::size_t open_descriptors() {
  std::size_t open = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++open;
  return open;
}

// Whether `holds` came true within `limit`, looked at every few milliseconds: a bound for a
// loaded machine, never a judgement of speed.
bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds limit = 30s) {
  for (const auto until = Clock::now() + limit;; std::this_thread::sleep_for(5ms)) {
    if (holds()) return true;
    if (Clock::now() >= until) return false;
  }
}

// The sockets among a process's descriptors.
std::size_t sockets_of(pid_t pid) {
  std::size_t sockets = 0;
  std::error_code error;
  for (fs::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code unreadable;
    if (fs::read_symlink(entry->path(), unreadable).string().starts_with("socket:")) ++sockets;
  }
  return sockets;
}

// Spawns children back to back on a thread of its own, with plain posix_spawn and no file
// actions, as a program's opener would, and counts the sockets each holds once it runs (the
// spawn has returned only once the child's program replaced the copy of this one). Each child
// lives a while, so that whatever it holds it holds long.
class Spawner {
 public:
  Spawner() : thread_([this] { run(); }) {}
  ~Spawner() { stop(); }

  void stop() {
    if (!thread_.joinable()) return;
    done_ = true;
    thread_.join();
  }
  std::size_t spawned() const { return spawned_; }
  std::size_t sockets_inherited() const { return inherited_; }

 private:
  void run() {
    char program[] = "/bin/sleep";
    char seconds[] = "0.2";
    char* argv[] = {program, seconds, nullptr};
    std::vector<pid_t> living;
    while (!done_) {
      pid_t pid = 0;
      if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) {
        ++spawned_;
        inherited_ += sockets_of(pid);
        living.push_back(pid);
      }
      std::erase_if(living, [](pid_t child) {
        int status = 0;
        return ::waitpid(child, &status, WNOHANG) == child;
      });
    }
    for (const pid_t child : living) {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  std::atomic<bool> done_{false};
  std::atomic<std::size_t> spawned_{0};
  std::atomic<std::size_t> inherited_{0};
  std::thread thread_;
};

// Ends a peer with a reset rather than a close.
void reset(int fd) {
  const linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(fd);
}

// Round after round, silent peers that the front holds half-close or reset while children are
// spawned back to back: the front lets go of every socket (a record of one it closed that came
// back from its set of silent sockets is what the sanitizer build would catch), and no child is
// given one.
TEST(HttpFrontSilent, PeersThatEndWhileChildrenAreSpawnedLeaveNothingToTheChildren) {
  // At least so many rounds, and on until so many children have been spawned, within the bound.
  constexpr int kRounds = 8;
  constexpr std::size_t kChildren = 2000;
  constexpr auto kBound = 30s;
  constexpr std::size_t kPeers = 200;
  FrontLimits limits;
  limits.idle_timeout = 30s;
  // Each is accepted at once, and held silent.
  limits.accept_deferral = 0s;
  const auto front = testing::start_answering_front(limits, 10);
  ASSERT_TRUE(front);
  const std::size_t before = open_descriptors();
  Spawner spawner;
  const auto began = Clock::now();
  int round = 0;
  for (; (round < kRounds || spawner.spawned() < kChildren) && Clock::now() - began < kBound; ++round) {
    std::vector<int> peers;
    for (std::size_t k = 0; k < kPeers; ++k) {
      peers.push_back(testing::connect_loopback(front->port()));
      ASSERT_GE(peers.back(), 0);
    }
    // Each is held once the front has accepted it: its socket and the peer's.
    ASSERT_TRUE(eventually([&] { return open_descriptors() >= before + 2 * kPeers; })) << "round " << round;
    for (std::size_t k = 0; k < kPeers; ++k) {
      if (k % 2 == 0) {
        ::shutdown(peers[k], SHUT_WR);
      } else {
        reset(peers[k]);
      }
    }
    ASSERT_TRUE(eventually([&] { return open_descriptors() == before + kPeers / 2; }))
        << "round " << round << ": " << open_descriptors() - before << " descriptors left";
    for (std::size_t k = 0; k < kPeers; k += 2) ::close(peers[k]);
  }
  spawner.stop();
  std::printf("%d rounds of %zu silent peers ended while %zu children were spawned, in %.1f s\n", round, kPeers,
              spawner.spawned(), std::chrono::duration<double>(Clock::now() - began).count());
  EXPECT_EQ(spawner.sockets_inherited(), 0u);
  EXPECT_GE(round, kRounds);
}

// Connections to `port` the kernel has not handed to the front yet: those it holds half-open
// or deferred, and those queued for the front to accept.
std::size_t waiting_at(std::uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  std::size_t waiting = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    if (local.size() < 5 || std::stoul(local.substr(local.find(':') + 1), nullptr, 16) != port) continue;
    if (state == "03") ++waiting;
    // A listening socket's receive count is its queue of connections to accept.
    if (state == "0A") waiting += std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
  }
  return waiting;
}

double cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What the peers do once the front holds them silent.
enum class Act {
  speak,            // each sends a request the front lets in
  begin,            // all at once, each the first byte of a request line
  half_close,       // each shuts its sending side
  reset,            // each resets its connection
  byte_then_close,  // each sends one byte and closes
  // Two connections let in hold large heads (one its next request's, unfinished, one judged and
  // waiting for its body) while the peers, never let in, send smaller heads far past the
  // strangers' budget.
  heads_beside_let_in,
};

constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

struct Row {
  const char* what;
  Act act;
  std::size_t peers;
  std::chrono::seconds deferral{0};
  std::size_t cap = 4096;
  // The silent sockets the open-file limit leaves room for when the front starts (about: its
  // own descriptors take a few), or kAny for the limit as it is.
  std::size_t silent_room = kAny;
  std::size_t head_budget = 16u << 20;
  // What holds after, within a bound:
  std::size_t answered = 0;         // of the peers, or of the connections let in beside them
  std::size_t open_at_most = kAny;  // of the peers
  bool lets_go = false;             // the front holds no descriptor of theirs
  bool within_reserve = false;      // the front holds no more than the limit leaves past its reserve
};

// The head of a request the front lets in, unfinished, that holds `bytes`.
std::string unfinished_head(std::size_t bytes) {
  const std::string line = "GET / HTTP/1.1\r\nHost: in\r\nX: ";
  return line + std::string(bytes - line.size(), 'v');
}

// Every promise of the silent path, each row with peers that connect and say nothing until the
// front holds them (but for the last, whose peers speak at once), then act. Whatever they do,
// the front is idle once they are done: no busy loop.
TEST(HttpFrontSilent, EveryPromiseOfTheSilentPath) {
  const Row rows[] = {
      {.what = "they speak after the deferral: each becomes a connection and is answered",
       .act = Act::speak, .peers = 50, .deferral = 1s, .answered = 50},
      {.what = "all speak at once at a small cap: the cap holds", .act = Act::begin, .peers = 300, .cap = 8,
       .open_at_most = 8},
      {.what = "they half-close: each record and socket let go of", .act = Act::half_close, .peers = 100,
       .lets_go = true},
      {.what = "they reset: each record and socket let go of", .act = Act::reset, .peers = 100, .lets_go = true},
      {.what = "one byte each, then a close: each let go of as a connection", .act = Act::byte_then_close,
       .peers = 100, .lets_go = true},
      {.what = "one resets: its record let go of, and no busy loop", .act = Act::reset, .peers = 1, .lets_go = true},
      {.what = "beyond the allowance at a low limit: the rest taken as connections, the reserve held",
       .act = Act::begin, .peers = 300, .cap = 8, .silent_room = 40, .open_at_most = 8, .within_reserve = true},
      {.what = "strangers' heads smaller than those of connections let in: theirs are ended, not the others'",
       .act = Act::heads_beside_let_in, .peers = 16, .head_budget = 64u << 10, .answered = 2, .open_at_most = 8},
  };
  constexpr std::size_t kStrangersHead = 8u << 10;
  constexpr std::size_t kLetInHead = 30000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FrontLimits limits;
    limits.accept_deferral = row.deferral;
    limits.max_connections = row.cap;
    limits.max_unjudged_head_bytes = row.head_budget;
    // Nothing ends by its own deadline while the test looks.
    limits.idle_timeout = limits.header_deadline = limits.body_deadline = 60s;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t as_it_is = files.rlim_cur;
    std::size_t file_limit = as_it_is;
    if (row.silent_room != kAny) {
      // Read by the front as it starts; the peers' own sockets are this process's too, so the
      // limit is back before they connect.
      file_limit = open_descriptors() + limits.reserved_descriptors + row.cap + row.silent_room;
      files.rlim_cur = file_limit;
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    auto front = testing::start_answering_front(limits, 10);
    files.rlim_cur = as_it_is;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_TRUE(front);
    const std::uint16_t port = front->port();

    std::vector<int> let_in;  // of the last row: one let in before, one let in with its body to come
    if (row.act == Act::heads_beside_let_in) {
      let_in.push_back(testing::connect_loopback(port));
      ASSERT_TRUE(testing::send_all(let_in.back(), testing::kLetIn) && testing::read_answer(let_in.back(), 10));
      ASSERT_TRUE(testing::send_all(let_in.back(), unfinished_head(kLetInHead)));
      // Judged once the front says to go on.
      let_in.push_back(testing::connect_loopback(port));
      const std::string post = "POST / HTTP/1.1\r\nHost: in\r\nExpect: 100-continue\r\nContent-Length: 10\r\nX: ";
      ASSERT_TRUE(testing::send_all(let_in.back(), post + std::string(kLetInHead - post.size(), 'v') + "\r\n\r\n"));
      const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
      std::string received(interim.size(), '\0');
      ASSERT_EQ(testing::poll_one(let_in.back(), POLLIN, 10000), 1);
      ASSERT_EQ(testing::receive_some(let_in.back(), received.data(), received.size(), MSG_WAITALL),
                static_cast<ssize_t>(interim.size()));
    }
    const std::size_t before = open_descriptors();
    std::vector<int> peers;
    for (std::size_t k = 0; k < row.peers; ++k) {
      peers.push_back(testing::connect_loopback(port));
      ASSERT_GE(peers.back(), 0);
      int one = 1;
      ::setsockopt(peers.back(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      if (row.act == Act::heads_beside_let_in) {
        ASSERT_TRUE(testing::send_all(peers.back(), unfinished_head(kStrangersHead)));
      }
    }
    // Held once the kernel has handed every one over and, unless the front has room for fewer,
    // the front holds a socket for each.
    ASSERT_TRUE(eventually([&] { return waiting_at(port) == 0; })) << waiting_at(port) << " still waiting";
    if (row.silent_room == kAny && row.act != Act::heads_beside_let_in) {
      ASSERT_TRUE(eventually([&] { return open_descriptors() >= before + 2 * row.peers; }));
    }
    const auto peers_held = [&] {
      return static_cast<std::size_t>(std::count_if(peers.begin(), peers.end(), [](int fd) { return fd >= 0; }));
    };
    // Of the descriptors the limit leaves, the front takes no more than the reserve leaves it:
    // whatever it took for one accepted, it has let go of one first or after.
    const std::size_t front_may_hold = file_limit - limits.reserved_descriptors;
    const auto front_holds = [&] { return open_descriptors() - peers_held(); };
    if (row.within_reserve) {
      EXPECT_TRUE(eventually([&] { return front_holds() <= front_may_hold; }))
          << front_holds() << " descriptors held under a limit of " << file_limit << " with "
          << limits.reserved_descriptors << " in reserve";
    }

    std::size_t answered = 0;
    switch (row.act) {
      case Act::speak:
        for (int fd : peers) ASSERT_TRUE(testing::send_all(fd, testing::kLetIn));
        for (int fd : peers) answered += testing::read_answer(fd, 10) ? 1 : 0;
        break;
      case Act::begin:
        for (int fd : peers) ASSERT_TRUE(testing::send_all(fd, "G"));
        break;
      case Act::half_close:
        for (int fd : peers) ::shutdown(fd, SHUT_WR);
        break;
      case Act::reset:
        for (int& fd : peers) reset(std::exchange(fd, -1));
        break;
      case Act::byte_then_close:
        for (int& fd : peers) {
          testing::send_all(fd, "x");
          ::close(std::exchange(fd, -1));
        }
        break;
      case Act::heads_beside_let_in:
        break;
    }
    std::size_t still_open = 0;
    auto count_open = [&] {
      still_open = 0;
      for (int fd : peers) still_open += fd >= 0 && !testing::closed_by_server(fd) ? 1 : 0;
      return still_open;
    };
    if (row.open_at_most != kAny) {
      EXPECT_TRUE(eventually([&] { return count_open() <= row.open_at_most; })) << still_open << " peers open";
    }
    if (row.lets_go) {
      EXPECT_TRUE(eventually([&] { return open_descriptors() == before + peers_held(); }))
          << open_descriptors() - before - peers_held() << " descriptors of the peers' held by the front";
    }
    if (row.act == Act::heads_beside_let_in) {
      const bool first = testing::send_all(let_in[0], "\r\n\r\n") && testing::read_answer(let_in[0], 10);
      const bool second = testing::send_all(let_in[1], "0123456789") && testing::read_answer(let_in[1], 10);
      answered = (first ? 1 : 0) + (second ? 1 : 0);
    }
    EXPECT_EQ(answered, row.answered);

    // Idle now: a busy loop would take about a core for the whole second.
    const double cpu_before = cpu_seconds();
    std::this_thread::sleep_for(1s);
    const double busy = cpu_seconds() - cpu_before;
    EXPECT_LT(busy, 0.3) << "seconds of processor time in a second of rest";
    if (row.within_reserve) {
      EXPECT_LE(front_holds(), front_may_hold) << "once they spoke";
    }
    std::printf("%s: %zu peers, %zu answered, %zu left open, %.2f s of processor time at rest\n", row.what,
                row.peers, answered, count_open(), busy);
    front.reset();
    for (int fd : peers) {
      if (fd >= 0) ::close(fd);
    }
    for (int fd : let_in) ::close(fd);
  }
}

}  // namespace
}  // namespace kestrum::shell
