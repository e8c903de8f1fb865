// The failure value every operation answers: a machine code the front end matches on, the
// English message the user reads, and whether correcting input or setup and retrying can help.
#pragma once

#include <string>
#include <utility>

namespace kestrum::model {

// The plain pair answered by the recipe, project and reference code; becomes a recoverable
// CommandError when it reaches a command.
struct ErrorRecord {
  std::string code;
  std::string message;
  friend bool operator==(const ErrorRecord&, const ErrorRecord&) = default;
};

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
  static CommandError from(ErrorRecord record) {
    return CommandError{std::move(record.code), std::move(record.message), true};
  }

  friend bool operator==(const CommandError&, const CommandError&) = default;
};

}  // namespace kestrum::model
