// The invalid-arguments texts of the command layer.
#include "records/command_args.hpp"

namespace kestrum::records {

// Builds the refusal texts for decode_argument; for an absent key, the error from
// missing_key_error becomes the tail of invalid_args_message.
std::string invalid_args_message(std::string_view key, std::string_view command,
                                 const json::ReadError& error) {
  std::string m = "invalid args `";
  m += key;
  m += "` for command `";
  m += command;
  m += "`: ";
  m += error.display();
  return m;
}

json::ReadError missing_key_error(std::string_view command, std::string_view key) {
  std::string m = "command ";
  m += command;
  m += " missing required key ";
  m += key;
  // Only the message is set, since an absent key has no position to report.
  return json::ReadError{std::move(m)};
}

}  // namespace kestrum::records
