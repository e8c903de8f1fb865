// Reading and appending the run history. The file is the run station's list, not a record
// of truth: blank run ids are dropped and the order is rebuilt on every read, but a file
// that does not parse is left exactly as it is for someone to look at.
#include "application/workflow_operations/run_history.hpp"

#include "application/workflow_operations/workflow_files.hpp"
#include "platform/create_directories.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_file.hpp"
#include "records/workflow_history.hpp"

namespace kestrum::application {

std::expected<std::vector<model::WorkflowRunHistoryItem>, CommandError> read_workflow_run_history(
    const WorkflowRuns& runs) {
  using Items = std::vector<model::WorkflowRunHistoryItem>;
  const auto path = runs.history_path();
  const std::string shown = platform::display_path(path);
  // Only a missing file is an empty history: one that cannot be read must not be committed over.
  auto bytes = read_committed_file(runs, path, records::kWorkflowHistoryCommitKind, "workflow_history_read_failed",
                                   "workflow history", NonRegularFile::unreadable);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) return Items{};
  auto items = records::workflow_run_history_from_json_slice(**bytes);
  if (!items) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_history_invalid",
        "Workflow history '" + shown + "' is invalid and was left unchanged: " + items.error().display()));
  }
  return std::move(*items);
}

std::expected<void, CommandError> append_workflow_run_history(const WorkflowRuns& runs,
                                                              const model::WorkflowRunResult& result) {
  if (auto made = platform::create_directories(runs.ports.file_system, runs.root); !made) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_history_directory_failed", "Unable to create workflow history directory '" +
                                                 platform::display_path(runs.root) + "': " + made.error().message));
  }
  auto items = read_workflow_run_history(runs);
  if (!items) return std::unexpected(std::move(items.error()));
  return commit_workflow_history_json(runs, records::history_with_run(std::move(*items), result));
}

}  // namespace kestrum::application
