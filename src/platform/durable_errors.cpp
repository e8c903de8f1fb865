// The exact codes and messages of the durable family, built in one place so that every step
// of every operation words its failure the same way.
#include "platform/durable_errors.hpp"

#include <string>

namespace kestrum::platform {

namespace {

// Forms the error values of the durable operations from the caller's kind, a fixed suffix and a
// quoted path. The builders get their code from code_of and the path text from quoted, so wording
// and code stay in step across callers. A path with no usable parent or ancestor gives an
// unrecoverable error; the other builders answer a recoverable one. is_unresolved_commit_code
// later recognises two of the suffixes built here, so a change to either must be made in both
// places.
std::string code_of(std::string_view kind, std::string_view suffix) {
  std::string code(kind);
  code += suffix;
  return code;
}

std::string quoted(const Path& path) {
  std::string text;
  text.push_back('\'');
  text += display_path(path);
  text.push_back('\'');
  return text;
}

}  // namespace

std::string display_path(const Path& path) { return path.string(); }

// The code is the same for every step, so only the message tells which step failed. `step` follows
// "Unable to", so it must read as a verb phrase: "flush" gives "Unable to flush '/d/a.json': …".
CommandError io_step_error(std::string_view kind, std::string_view step, const Path& path,
                           const IoError& error) {
  return CommandError::make_recoverable(
      code_of(kind, "_replace_failed"),
      "Unable to " + std::string(step) + " " + quoted(path) + ": " + error.message);
}

// `reason` stands between two sentences and gets only spaces around it, so it must be a whole
// sentence with its own full stop, as the kReason constants are.
CommandError durable_commit_outcome_error(std::string_view kind, const Path& path, std::string_view reason) {
  return CommandError::make_recoverable(
      code_of(kind, "_commit_uncertain"),
      "The durable commit outcome for " + quoted(path) + " is uncertain. " + std::string(reason) +
          " Rollback and retry are blocked until recovery confirms one authoritative name.");
}

CommandError commit_recovery_pending_error(std::string_view kind, const Path& path) {
  return CommandError::make_recoverable(
      code_of(kind, "_commit_recovery_pending"),
      "The new payload for " + quoted(path) +
          " is durably committed in its recovery backup, but the canonical name could not be published. "
          "Retry recovery before treating the operation as complete.");
}

CommandError output_path_invalid_error(std::string_view kind, const Path& path) {
  return CommandError::make_unrecoverable(code_of(kind, "_path_invalid"),
                                          "Output " + quoted(path) + " has no parent directory.");
}

CommandError recovery_invalid_error(std::string_view kind, const Path& backup) {
  return CommandError::make_recoverable(
      code_of(kind, "_recovery_invalid"),
      "Durable replacement backup " + quoted(backup) + " is not a regular file.");
}

// Shares its "_path_invalid" code with output_path_invalid_error; only the message tells the two
// apart.
CommandError directory_no_ancestor_error(std::string_view kind, const Path& path) {
  return CommandError::make_unrecoverable(code_of(kind, "_path_invalid"),
                                          "Durable directory " + quoted(path) + " has no existing ancestor.");
}

CommandError directory_invalid_error(std::string_view kind, const Path& path) {
  return CommandError::make_recoverable(code_of(kind, "_directory_invalid"),
                                        "Durable directory path " + quoted(path) + " is not a directory.");
}

// Compares endings because the kind in front varies: "batch_ledger_commit_uncertain" is true,
// "batch_ledger_replace_failed" false.
bool is_unresolved_commit_code(std::string_view code) {
  return code.ends_with("_commit_uncertain") || code.ends_with("_commit_recovery_pending");
}

}  // namespace kestrum::platform
