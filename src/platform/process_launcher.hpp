// Starts a program with its arguments directly (never through a shell, so no argument is
// ever parsed as shell syntax) and waits for it a bounded time. The child gets no descriptor
// of ours but its standard streams, all on /dev/null (so neither our sockets nor our standard
// error reach it), an empty signal mask and every signal at its default. A child still running
// at the bound is reaped in the background, so that no zombie stays behind. Refuses with the
// operating system's text when the program cannot be started.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace kestrum::platform {

// The operating system's text for a program that could not be started.
struct LaunchError {
  std::string message;
  friend bool operator==(const LaunchError&, const LaunchError&) = default;
};

// How a started program stood at the end of the wait.
struct ProgramEnd {
  enum class Kind { exited, signalled, still_running };
  Kind kind = Kind::exited;
  int code = 0;  // the exit status, or the signal's number; 0 while still running
  pid_t pid = 0;
  friend bool operator==(const ProgramEnd&, const ProgramEnd&) = default;
};

std::expected<ProgramEnd, LaunchError> run_for_at_most(const std::string& program,
                                                       const std::vector<std::string>& arguments,
                                                       std::chrono::milliseconds bound);

}  // namespace kestrum::platform
