// Starts a program with its arguments directly (never through a shell, so no argument is
// ever parsed as shell syntax) and does not wait for it; the child is reaped in the
// background so that no zombie stays behind. Refuses with the operating system's text.
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace kestrum::platform {

// The operating system's text for a program that could not be started.
struct LaunchError {
  std::string message;
  friend bool operator==(const LaunchError&, const LaunchError&) = default;
};

std::expected<void, LaunchError> start_detached(const std::string& program,
                                                const std::vector<std::string>& arguments);

}  // namespace kestrum::platform
