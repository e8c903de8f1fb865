// One round of a SIGKILL loop: a forked child runs `work` with the write end of a pipe, the
// parent kills it after `kill_after` and collects every whole line the child wrote first. The
// child never returns from `work` (it loops until killed, or _exits on a failure it reports).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace kestrum::platform::testing {

struct KillRound {
  std::vector<std::string> lines;
  bool killed = false;  // ended by the SIGKILL, not by itself
};

template <typename Work>
KillRound run_until_killed(Work work, std::chrono::microseconds kill_after) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
  const pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    ::close(ends[0]);
    work(ends[1]);
    ::_exit(4);
  }
  ::close(ends[1]);
  std::this_thread::sleep_for(kill_after);
  ::kill(child, SIGKILL);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  KillRound round;
  round.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  for (std::size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
    round.lines.push_back(output.substr(at, end - at));
  }
  return round;
}

// Writes one whole line to the parent (a line is never torn by a kill: one write call).
inline void report_line(int out, const std::string& line) {
  const std::string whole = line + "\n";
  (void)!::write(out, whole.data(), whole.size());
}

}  // namespace kestrum::platform::testing
