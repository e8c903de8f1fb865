// The one answer of a command call: compact JSON text of a result, raw bytes (the preview
// frame packet), or the JSON text of the error value (a command error record, or a JSON
// string for the shell's own failures: unknown name, undecodable argument, unwritable result).
#pragma once

#include <functional>
#include <string>

namespace kestrum::app {

struct CommandAnswer {
  enum class Kind { json, bytes, error };
  Kind kind = Kind::json;
  std::string body;
};

// Called exactly once per call, on the event-loop thread for quick commands and on a runtime
// thread for task commands.
using Reply = std::function<void(CommandAnswer)>;

}  // namespace kestrum::app
