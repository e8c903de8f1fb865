// One round of a crash loop: a forked child runs a writer that reports on a pipe, one line a
// step; the parent may SIGKILL it after a delay, then collects the whole lines it wrote (a line
// cut by the kill is dropped) and how it ended.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrum::testing {

struct ChildRound {
  std::vector<std::string> lines;
  bool killed = false;    // ended by SIGKILL
  bool finished = false;  // exited on its own with status 0
};

// Writes one whole line to the pipe in a single write, so a kill cuts lines, not their order.
inline void report_line(int out, const std::string& line) {
  const std::string text = line + "\n";
  (void)!::write(out, text.data(), text.size());
}

// `body(out)` runs in the child and may end it with _exit; returning ends it with status 0.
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

}  // namespace kestrum::testing
