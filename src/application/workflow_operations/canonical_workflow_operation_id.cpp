// The canonical text of an operation identifier: blanks around it are forgiven, any of the
// four UUID spellings is read, and only the hyphenated lower-case form is handed on, so a
// folder is never named by an id the front end spelled differently.
#include "application/workflow_operations/operation_intents.hpp"

#include "base/trim_white_space.hpp"
#include "platform/uuid.hpp"

namespace kestrum::application {

std::expected<std::string, CommandError> canonical_workflow_operation_id(std::string_view text) {
  auto uuid = platform::parse_uuid(base::trim_white_space(text));
  if (!uuid) {
    return std::unexpected(CommandError::make_recoverable("workflow_operation_id_invalid",
                                                          "The Workflow operation identifier must be a UUID."));
  }
  return platform::uuid_hyphenated(*uuid);
}

}  // namespace kestrum::application
