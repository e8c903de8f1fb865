// The application state's side of the workflow operations: the WorkflowRuns root with the
// state's ports, the Batch workspace seen as the workflow's Batch link, and the commit guard
// every workflow and Batch command runs first. Run folders' manifests are
// application::RunFolderResultManifest over the same ports.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/state.hpp"
#include "application/batches/batch_workspace.hpp"
#include "application/workflow_operations/workflow_runs.hpp"
#include "model/command_error.hpp"
#include "model/workflow.hpp"

namespace kestrum::app {

application::WorkflowRuns workflow_runs_of(AppState& state);

// The workflow's questions to the Batch workspace; the caller holds the workspace lock.
class WorkspaceBatchLink final : public application::WorkflowBatchLink {
 public:
  explicit WorkspaceBatchLink(application::BatchWorkspace& workspace) : workspace_(workspace) {}
  std::expected<std::optional<std::string>, model::CommandError> active_batch_id_for_workflow() override;
  std::expected<void, model::CommandError> record_workflow_result_in_batch(
      const model::WorkflowRunResult& result) override;

 private:
  application::BatchWorkspace& workspace_;
};

// ---- The commit guard ---------------------------------------------------------------------

// Finishes a commit an earlier run left pending, under the workflow state lock and then the
// Batch workspace lock; the outcome (none, or the error) is kept as the state's
// `workflow_recovery_outcome`. While the commit cannot be finished every caller fails with
// its error and does nothing of its own.
std::expected<void, model::CommandError> recover_pending_workflow_commit(AppState& state);

// The start-up replay: the same recovery without locks, before the state is shared.
std::optional<model::CommandError> recover_workflow_commit_journal_at_start(const application::WorkflowRuns& runs,
                                                                           application::BatchWorkspace& workspace);

}  // namespace kestrum::app
