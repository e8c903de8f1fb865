// The application state's side of the workflow operations: the state's ports, locks and
// Batch workspace handed to the operations.
#include "app/state_workflow_operations.hpp"

#include <mutex>

#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/run_folder_result_manifest.hpp"

namespace kestrum::app {

// Assembled afresh on each call: the file system and UUID source come from `state.ports.durable`,
// while the durable folders and backup names are the state's own. No lock is taken here;
// recover_pending_workflow_commit calls it with the workflow lock already held.
application::WorkflowRuns workflow_runs_of(AppState& state) {
  const platform::DurablePorts ports{state.ports.durable.file_system, state.ports.durable.uuids,
                                     state.workflow_durable_folders.get(), state.workflow_backup_names.get()};
  return application::WorkflowRuns{state.workflow_root, ports, state.ports.clock, state.run_folders.get()};
}

// The answer is passed on unchanged, so an error and an empty optional stay distinct for the
// workflow. No lock is taken here.
std::expected<std::optional<std::string>, model::CommandError> WorkspaceBatchLink::active_batch_id_for_workflow() {
  return application::active_batch_id_for_workflow(workspace_);
}

// The session the result joined is the Batch side's own business; the workflow only needs to
// know the result is recorded.
std::expected<void, model::CommandError> WorkspaceBatchLink::record_workflow_result_in_batch(
    const model::WorkflowRunResult& result) {
  auto recorded = application::record_workflow_result_in_batch(workspace_, result);
  // The two calls differ in their success type, so the error is moved into a new result instead of
  // `recorded` being returned.
  if (!recorded) return std::unexpected(std::move(recorded.error()));
  return {};
}

std::expected<void, model::CommandError> recover_pending_workflow_commit(AppState& state) {
  // Declared outside the block so that the error outlives the three locks and can be returned
  // after their release.
  std::optional<model::CommandError> failure;
  {
    // Workflow lock first, Batch mutex second: code that needs both must keep this order, or two
    // threads can each wait for the lock the other holds.
    std::lock_guard workflow(*state.workflow_lock);
    std::lock_guard batches(state.batch_workspace->mutex);
    WorkspaceBatchLink link(state.batch_workspace->workspace);
    application::RunFolderResultManifest manifest(state.ports.durable);
    auto recovered = application::recover_workflow_commit_journal(workflow_runs_of(state), link, manifest);
    if (!recovered) failure = std::move(recovered.error());
    // Taken last and while the other two are still held, so concurrent callers store their
    // outcomes in the order in which their recoveries ran.
    std::lock_guard outcome(state.workflow_recovery_outcome_mutex);
    // A copy, because `failure` is still to be returned below. After a success it is empty, which
    // clears an error kept from an earlier attempt.
    state.workflow_recovery_outcome = failure;
  }
  if (failure) return std::unexpected(std::move(*failure));
  return {};
}

// Mind the inverted sense of the result: a value means the recovery failed, and nullopt means it
// succeeded. The outcome is only returned, not stored in any state, so keeping it is up to the
// caller.
std::optional<model::CommandError> recover_workflow_commit_journal_at_start(const application::WorkflowRuns& runs,
                                                                           application::BatchWorkspace& workspace) {
  WorkspaceBatchLink link(workspace);
  application::RunFolderResultManifest manifest(runs.ports);
  auto recovered = application::recover_workflow_commit_journal(runs, link, manifest);
  if (!recovered) return std::move(recovered.error());
  return std::nullopt;
}

}  // namespace kestrum::app
