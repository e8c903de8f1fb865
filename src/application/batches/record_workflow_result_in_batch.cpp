// The Batch projection of a committed Workflow run, called again by every replay, recovery
// and repeated acknowledgement of the same run, so it must answer the same however often it
// runs: a run already in the ledger with identical content only has the projections
// rewritten. A new run is appended to the session and the ledger together (their positions
// pair), the ledger committed, then the marker and projections rewritten; those last writes
// may fail without undoing the recorded run, since start-up rebuilds them from the ledger.
//
// The ledger is extended in place and the append undone if its commit fails: copying a ledger
// of thousands of results for every run would cost more than writing it. For the same reason
// the files are written from the texts kept of the earlier runs (kept_batch_texts.hpp): only
// the new run is serialised.
#include "application/batches/batch_files.hpp"
#include "application/batches/batch_workspace.hpp"
#include "platform/durable_errors.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"

namespace kestrum::application {
namespace {

// The result as the ledger file holds it: a number that is not finite is written as null, and
// only that form compares equal to the result read back on a replay.
std::expected<model::WorkflowRunResult, CommandError> as_stored(const model::WorkflowRunResult& result) {
  auto stored = records::from_json_slice<model::WorkflowRunResult>(records::to_json(result));
  if (!stored) {
    return std::unexpected(records::batch_output_json_failed(records::kBatchLedgerCommitKind, stored.error().display()));
  }
  return std::move(*stored);
}

const model::WorkflowRunResult* find_recorded(const model::BatchLedger& ledger, const model::WorkflowRunResult& result) {
  for (const auto& run : ledger.runs) {
    if (run.run_id == result.run_id || (!result.operation_id.empty() && run.operation_id == result.operation_id)) {
      return &run;
    }
  }
  return nullptr;
}

// The session's derived members, kept to undo an append.
struct SessionStatistics {
  std::uint32_t total_count, pass_count, fail_count, warning_count, error_count;
  double pass_rate;
  model::BatchAutoMeasurementSummary summary;

  explicit SessionStatistics(const model::BatchSessionInfo& s)
      : total_count(s.total_count), pass_count(s.pass_count), fail_count(s.fail_count),
        warning_count(s.warning_count), error_count(s.error_count), pass_rate(s.pass_rate),
        summary(s.auto_measurement_summary) {}

  void restore(model::BatchSessionInfo& s) const {
    s.total_count = total_count;
    s.pass_count = pass_count;
    s.fail_count = fail_count;
    s.warning_count = warning_count;
    s.error_count = error_count;
    s.pass_rate = pass_rate;
    s.auto_measurement_summary = summary;
  }
};

CommandError inconsistent(std::string message) {
  return CommandError::make_recoverable("batch_ledger_projection_inconsistent", std::move(message));
}

}  // namespace

std::expected<const model::BatchSessionInfo*, CommandError> record_workflow_result_in_batch(
    BatchWorkspace& workspace, const model::WorkflowRunResult& given) {
  if (auto ready = check_batch_workspace_ready(workspace); !ready) return std::unexpected(std::move(ready.error()));
  if (workspace.recovered_legacy_session) {
    return std::unexpected(CommandError::make_recoverable(
        "batch_legacy_end_required", "Recovered legacy Batch '" + workspace.recovered_legacy_session->batch_id +
                                         "' cannot accept new Workflow runs. End it and start a new Batch."));
  }
  if (!workspace.active_batch) {
    if (given.batch_binding_known && !given.active_batch_id) return nullptr;
    return std::unexpected(CommandError::make_recoverable(
        "batch_workflow_binding_mismatch", "Workflow operation '" + given.operation_id +
                                               "' declares a Batch binding, but no compatible Active Batch exists."));
  }
  auto stored = as_stored(given);
  if (!stored) return std::unexpected(std::move(stored.error()));
  const model::WorkflowRunResult& result = *stored;

  model::BatchLedger& ledger = *workspace.active_batch;
  model::BatchSessionInfo& session = ledger.session;
  const platform::DurablePorts& ports = workspace.ports;
  const model::WorkflowRunResult* recorded = find_recorded(ledger, result);
  const SessionStatistics before(session);
  auto added = records::append_workflow_run_to_session(session, result);
  if (!added) return std::unexpected(std::move(added.error()));

  if (recorded != nullptr) {
    if (*added) {
      session.run_items.pop_back();
      before.restore(session);
      return std::unexpected(inconsistent("The Batch ledger result set and session projection disagree."));
    }
    if (!(*recorded == result)) {
      return std::unexpected(CommandError::make_recoverable(
          "batch_duplicate_result_conflict",
          "Batch '" + session.batch_id + "' already contains operation '" + result.operation_id +
              "' with a different committed result. The authoritative ledger was left unchanged."));
    }
    if (auto written = write_batch_session_files(ports, ledger, workspace.active_batch_texts); !written) {
      return std::unexpected(std::move(written.error()));
    }
    return &session;
  }
  if (!*added) {
    return std::unexpected(
        inconsistent("The Batch session contains a Workflow run that is missing from its authoritative result set."));
  }

  ledger.runs.push_back(std::move(*stored));
  KeptBatchTexts& kept = workspace.active_batch_texts;
  if (auto written = write_batch_ledger(ports, ledger, kept); !written) {
    ledger.runs.pop_back();
    session.run_items.pop_back();
    before.restore(session);
    kept.trim_to(ledger);
    if (platform::is_unresolved_commit_code(written.error().code)) workspace.unresolved_error = written.error();
    return std::unexpected(std::move(written.error()));
  }
  (void)write_batch_json_file(ports, workspace.batches_root / records::kActiveBatchFileName, ledger,
                              records::kActiveBatchCommitKind, kept);
  (void)write_batch_session_files(ports, ledger, kept);
  return &session;
}

}  // namespace kestrum::application
