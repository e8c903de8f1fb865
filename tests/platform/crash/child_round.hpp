// Forked writers for the crash loops: the child runs a body that reports each acknowledged
// step as a line on a pipe, and dies by SIGKILL at a random moment (the parent kills it) or
// at a chosen file-system call (the stopping port kills it there, so the disk holds exactly
// what the calls before made of it). The parent reads back the whole lines the child wrote.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::crash {

struct ChildRound {
  std::vector<std::string> lines;  // whole lines only: a line cut by the kill is dropped
  bool killed = false;             // ended by SIGKILL
  bool finished = false;           // exited with status 0
};

// One line to the parent.
inline void report(int out, const std::string& line) {
  const std::string text = line + "\n";
  (void)!::write(out, text.data(), text.size());
}

// The real file system behind a port that, with a step, kills the process at that call.
inline std::unique_ptr<platform::FaultInjectingFileSystem> stopping_file_system(int stop_step) {
  auto file_system = std::make_unique<platform::FaultInjectingFileSystem>(platform::posix_file_system());
  if (stop_step > 0) {
    file_system->stop_at(std::nullopt, stop_step);
    file_system->set_on_stop([] { ::raise(SIGKILL); });
  }
  return file_system;
}

// Runs `body(out)` in a forked child that exits 0 when the body returns; with a delay, the
// parent kills it after that long.
inline ChildRound run_child_round(const std::function<void(int out)>& body,
                                  std::optional<std::chrono::microseconds> kill_after) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) std::abort();
  const pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    ::close(pipe_ends[0]);
    body(pipe_ends[1]);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  if (kill_after) {
    std::this_thread::sleep_for(*kill_after);
    ::kill(child, SIGKILL);
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ChildRound round;
  round.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  round.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t end = output.find('\n', at);
    if (end == std::string::npos) break;
    round.lines.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  return round;
}

// Random moments to kill a writer at: within four times one write's duration, capped so that a
// slow, busy disk bounds a loop's time, not its number of kills.
class KillMoments {
 public:
  KillMoments(std::uint64_t seed, std::chrono::microseconds per_write, std::int64_t cap_us)
      : random_(seed), window_(0, std::clamp<std::int64_t>(per_write.count() * 4, 400, cap_us)) {}
  std::chrono::microseconds next() { return std::chrono::microseconds(window_(random_)); }

 private:
  std::mt19937_64 random_;
  std::uniform_int_distribution<std::int64_t> window_;
};

// KESTRUM_CRASH_SEED fixes the random moments of a run (printed by each loop).
inline std::uint64_t crash_seed() {
  if (const char* fixed = std::getenv("KESTRUM_CRASH_SEED")) return std::strtoull(fixed, nullptr, 10);
  return std::random_device{}();
}

}  // namespace kestrum::crash
