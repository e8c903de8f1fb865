// Reading the saved result of one operation from a folder named by the caller (a run folder
// found in the root or named by the history). The folder is checked to be this operation's
// before anything in it is read; a folder without its result file is ambiguous, because the
// run may have happened.
#include "application/workflow_operations/commit_journal.hpp"

#include "application/workflow_operations/workflow_files.hpp"
#include "platform/durable_file.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::application {

std::expected<model::WorkflowRunResult, CommandError> read_workflow_result_for_operation(
    const WorkflowRuns& runs, std::string_view operation_id, std::string_view output_folder,
    std::string_view result_json_path) {
  const std::string root = runs.root.string();
  auto folder = records::validate_workflow_output_path(root, operation_id, output_folder, result_json_path);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::filesystem::path path(result_json_path);
  const std::string shown = platform::display_path(path);
  auto bytes = read_committed_file(runs, path, records::kWorkflowResultCommitKind, "workflow_result_read_failed", "Workflow result");
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_outcome_ambiguous",
        "Workflow operation '" + std::string(operation_id) +
            "' has an output directory but no committed result. No new physical run was started."));
  }
  auto result = records::from_json_slice<model::WorkflowRunResult>(**bytes);
  if (!result) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_result_invalid", "Workflow result '" + shown + "' is invalid: " + result.error().display()));
  }
  if (auto valid = records::check_stored_workflow_result(*result, shown, platform::display_path(*folder), operation_id,
                                                         root);
      !valid) {
    return std::unexpected(valid.error());
  }
  return std::move(*result);
}

}  // namespace kestrum::application
