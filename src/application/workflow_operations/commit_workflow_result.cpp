// The commit of a finished run, in the order a replay can repeat: journal, run folder,
// history, Batch, intent, and the journal's removal last. A step that fails leaves the
// journal, so the next guard or start finishes the same commit.
#include "application/workflow_operations/commit_journal.hpp"

#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_history.hpp"

namespace kestrum::application {

std::expected<void, CommandError> commit_workflow_result(const WorkflowRuns& runs,
                                                         const model::WorkflowRunResult& result,
                                                         const std::filesystem::path& output_folder,
                                                         const std::optional<std::string>& active_batch_id,
                                                         WorkflowBatchLink& batch, WorkflowResultManifest& manifest) {
  if (auto done = write_workflow_commit_journal(runs, result, output_folder, active_batch_id); !done) return done;
  if (auto done = write_workflow_output_files(runs, output_folder, result, manifest); !done) return done;
  if (auto done = append_workflow_run_history(runs, result); !done) return done;
  if (auto done = batch.record_workflow_result_in_batch(result); !done) return done;
  if (auto done = mark_workflow_operation_committed(runs, result); !done) return std::unexpected(done.error());
  // The commit stands once the intent says so; a journal left behind replays to the same state.
  (void)remove_workflow_commit_journal(runs);
  return {};
}

}  // namespace kestrum::application
