// The failure value every operation answers: a machine code the front end matches on, the
// English message the user reads, and whether correcting input or setup and retrying can help.
// Built where the failure is known; `CommandError{code, message}` is recoverable, which is
// what every library, reference and camera failure is when it reaches a command.
#pragma once

#include <string>
#include <utility>

namespace kestrum::model {

struct CommandError {
  std::string code;
  std::string message;
  bool recoverable = true;

  static CommandError make_recoverable(std::string code, std::string message) {
    return CommandError{std::move(code), std::move(message), true};
  }
  static CommandError make_unrecoverable(std::string code, std::string message) {
    return CommandError{std::move(code), std::move(message), false};
  }

  friend bool operator==(const CommandError&, const CommandError&) = default;
};

}  // namespace kestrum::model
