// Replaying a commit journal left by an interrupted commit. It replays only for the Batch it
// was written for: committing into another Batch would count a run where it never belonged.
// Every refusal leaves the journal untouched for the next attempt; a journal of an operation
// already acknowledged is removed without a replay.
#include "application/workflow_operations/commit_journal.hpp"

#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_history.hpp"
#include "application/workflow_operations/workflow_files.hpp"
#include "platform/durable_file.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::application {

std::expected<std::optional<model::WorkflowRunResult>, CommandError> recover_workflow_commit_journal(
    const WorkflowRuns& runs, WorkflowBatchLink& batch, WorkflowResultManifest& manifest) {
  using Result = std::optional<model::WorkflowRunResult>;
  const auto path = runs.journal_path();
  const std::string shown = platform::display_path(path);
  auto bytes = read_committed_file(runs, path, records::kWorkflowCommitJournalCommitKind, "workflow_commit_journal_read_failed", "workflow commit journal");
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) return Result{};
  auto journal = records::from_json_slice<model::WorkflowCommitJournal>(**bytes);
  if (!journal) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_commit_journal_invalid",
        "Workflow commit journal '" + shown + "' is invalid: " + journal.error().display()));
  }
  // The journal's own refusals come before the Batch question: a damaged journal must say
  // so even while the Batch workspace cannot answer.
  if (journal->schema_version != model::kWorkflowCommitJournalSchemaVersion) {
    return std::unexpected(records::validate_workflow_commit_journal(*journal, runs.root.string(), std::nullopt).error());
  }
  if (auto valid = validate_workflow_commit_result(runs, journal->result, journal->output_folder); !valid) {
    return std::unexpected(valid.error());
  }
  // A journal whose operation is gone outlived its commit: the removal's folder sync was lost
  // and the front end acknowledged the run before a power cut brought the journal back.
  // Replayed, it would hand the run out again as unacknowledged, or block every command once
  // its Batch has ended; the files it names are already committed.
  auto intent = read_workflow_operation_intent(runs, journal->result.operation_id);
  if (!intent) return std::unexpected(std::move(intent.error()));
  if (!*intent) {
    if (auto done = remove_workflow_commit_journal(runs); !done) return std::unexpected(done.error());
    return Result{};
  }
  auto active = batch.active_batch_id_for_workflow();
  if (!active) return std::unexpected(std::move(active.error()));
  std::optional<std::string_view> active_view;
  if (*active) active_view = **active;
  if (auto valid = records::validate_workflow_commit_journal(*journal, runs.root.string(), active_view); !valid) {
    return std::unexpected(valid.error());
  }
  const model::WorkflowRunResult& result = journal->result;
  const std::filesystem::path folder(journal->output_folder);
  if (auto done = write_workflow_output_files(runs, folder, result, manifest); !done) {
    return std::unexpected(done.error());
  }
  if (auto done = append_workflow_run_history(runs, result); !done) return std::unexpected(done.error());
  if (journal->active_batch_id) {
    if (auto done = batch.record_workflow_result_in_batch(result); !done) return std::unexpected(done.error());
  }
  if (auto done = mark_workflow_operation_committed(runs, result); !done) return std::unexpected(done.error());
  if (auto done = remove_workflow_commit_journal(runs); !done) return std::unexpected(done.error());
  return Result(result);
}

}  // namespace kestrum::application
