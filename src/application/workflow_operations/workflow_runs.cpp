// The paths of the WorkflowRuns root, the no-Batch answers and the empty manifest seam.
// Paths are joined only from canonical operation ids, so no name here climbs out of the root.
#include "application/workflow_operations/workflow_runs.hpp"

#include "records/workflow.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::application {

// Everything kept per operation hangs below this folder, while the journal and the history sit
// directly in the root. These functions only join paths and never touch the disk.
std::filesystem::path WorkflowRuns::operations_folder() const {
  return root / records::kWorkflowOperationsFolderName;
}

// The id is joined unchecked, and an absolute path on the right of operator/ would replace the
// root, so require_canonical_operation_id has to pass first.
std::filesystem::path WorkflowRuns::operation_folder(std::string_view operation_id) const {
  return operations_folder() / operation_id;
}

std::filesystem::path WorkflowRuns::intent_path(std::string_view operation_id) const {
  return operation_folder(operation_id) / records::kWorkflowOperationIntentFileName;
}

std::filesystem::path WorkflowRuns::journal_path() const { return root / records::kWorkflowCommitJournalFileName; }

std::filesystem::path WorkflowRuns::history_path() const { return root / records::kWorkflowRunHistoryFileName; }

// An empty optional inside a success means that no Batch is active; the error side stays free for
// a question that could not be answered.
std::expected<std::optional<std::string>, CommandError> NoBatchLink::active_batch_id_for_workflow() {
  return std::optional<std::string>{};
}

std::expected<void, CommandError> NoBatchLink::record_workflow_result_in_batch(const model::WorkflowRunResult& result) {
  // Both halves are needed: a missing id counts as "no Batch" only when the binding is known.
  // Unknown with no id is refused, and so is known with an id.
  if (result.batch_binding_known && !result.active_batch_id) return {};
  return std::unexpected(CommandError::make_recoverable(
      "batch_workflow_binding_mismatch", "Workflow operation '" + result.operation_id +
                                             "' declares a Batch binding, but no compatible Active Batch exists."));
}

namespace {

class NoResultManifest final : public WorkflowResultManifest {
 public:
  // False lets write_workflow_output_files go on to the write below, whose empty success ends the
  // commit without a manifest.
  std::expected<bool, CommandError> check_existing_result_manifest(const std::filesystem::path&) override {
    return false;
  }
  std::expected<void, CommandError> write_workflow_result_manifest(const std::filesystem::path&,
                                                                   const model::WorkflowRunResult&,
                                                                   std::string_view) override {
    return {};
  }
};

}  // namespace

WorkflowResultManifest& no_result_manifest() {
  // Built on the first call and then shared by every caller, which works because the class holds
  // no state.
  static NoResultManifest manifest;
  return manifest;
}

CommandError operation_id_not_canonical_error() {
  return CommandError::make_recoverable("workflow_operation_id_invalid",
                                        "The Workflow operation identifier is not canonical.");
}

std::expected<void, CommandError> require_canonical_operation_id(std::string_view operation_id) {
  if (!records::is_canonical_workflow_operation_id(operation_id)) {
    return std::unexpected(operation_id_not_canonical_error());
  }
  return {};
}

std::string batch_text(const std::optional<std::string>& batch_id) { return batch_id.value_or("none"); }

}  // namespace kestrum::application
