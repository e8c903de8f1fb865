// Reading one operation's intent: the interrupted commit of the file is finished first, then
// the file is parsed and its binding checked against the folder it lies in. A damaged intent
// answers its own code and stays as it is.
#include "application/workflow_operations/operation_intents.hpp"

#include "application/workflow_operations/workflow_files.hpp"
#include "platform/durable_file.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::application {

std::expected<std::optional<model::WorkflowOperationIntent>, CommandError> read_workflow_operation_intent(
    const WorkflowRuns& runs, std::string_view operation_id) {
  using Result = std::optional<model::WorkflowOperationIntent>;
  if (auto canonical = require_canonical_operation_id(operation_id); !canonical) {
    return std::unexpected(canonical.error());
  }
  const auto path = runs.intent_path(operation_id);
  const std::string shown = platform::display_path(path);
  auto bytes = read_committed_file(runs, path, records::kWorkflowOperationIntentCommitKind, "workflow_operation_intent_read_failed", "Workflow operation state");
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) return Result{};
  auto intent = records::from_json_slice<model::WorkflowOperationIntent>(**bytes);
  if (!intent) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_intent_invalid", "Workflow operation state '" + shown +
                                                 "' is invalid. No new physical run was started: " +
                                                 intent.error().display()));
  }
  const std::string root = runs.root.string();
  if (auto valid = records::validate_workflow_operation_intent(*intent, operation_id, root); !valid) {
    return std::unexpected(valid.error());
  }
  return Result(std::move(*intent));
}

}  // namespace kestrum::application
