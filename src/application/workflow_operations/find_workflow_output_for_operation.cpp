// Which run folder holds an operation's result: the one real directory of the root whose
// name ends with "_" and the identifier, else the folder the history names for it. Two such
// folders stop the lookup, as either could be the run that was answered. With an index the
// root's folders come from it (kept true to the disk by its watch), else from a listing.
#include "application/workflow_operations/run_history.hpp"

#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/run_folder_index.hpp"
#include "application/workflow_operations/workflow_files.hpp"
#include "platform/durable_errors.hpp"
#include "records/workflow.hpp"

namespace kestrum::application {

std::expected<std::optional<model::WorkflowRunResult>, CommandError> find_workflow_output_for_operation(
    const WorkflowRuns& runs, std::string_view operation_id) {
  using Result = std::optional<model::WorkflowRunResult>;
  if (auto canonical = require_canonical_operation_id(operation_id); !canonical) {
    return std::unexpected(canonical.error());
  }
  const auto root_status = runs.ports.file_system.stat(runs.root);
  if (!root_status) return Result{};
  auto names = runs.run_folders != nullptr ? runs.run_folders->folders_claiming(runs.ports.file_system, runs.root,
                                                                                *root_status, operation_id)
                                           : list_real_directories(runs.ports.file_system, runs.root);
  const std::string shown_root = platform::display_path(runs.root);
  if (!names) {
    const std::string& cause = names.error().error.message;
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_lookup_failed",
        names.error().of_entry ? "Unable to inspect a Workflow output under '" + shown_root + "': " + cause
                               : "Unable to inspect Workflow outputs '" + shown_root + "': " + cause));
  }
  std::optional<std::string> found;
  for (const std::string& name : *names) {
    if (operation_claimed_by_name(name) != operation_id) continue;
    if (found) {
      return std::unexpected(CommandError::make_recoverable(
          "workflow_operation_ambiguous", "More than one Workflow output claims operation '" +
                                              std::string(operation_id) + "'. No new physical run was started."));
    }
    found = name;
  }
  if (found) {
    const auto folder = runs.root / *found;
    auto result = read_workflow_result_for_operation(runs, operation_id, folder.string(),
                                                     (folder / records::kWorkflowRunResultFileName).string());
    if (!result) return std::unexpected(std::move(result.error()));
    return Result(std::move(*result));
  }
  auto history = read_workflow_run_history(runs);
  if (!history) return std::unexpected(std::move(history.error()));
  for (const auto& item : *history) {
    if (item.operation_id != operation_id) continue;
    auto result = read_workflow_result_for_operation(runs, operation_id, item.output_folder, item.result_json_path);
    if (!result) return std::unexpected(std::move(result.error()));
    return Result(std::move(*result));
  }
  return Result{};
}

}  // namespace kestrum::application
