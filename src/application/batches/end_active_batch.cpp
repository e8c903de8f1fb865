// Ending a Batch commits its completed ledger first; the projections and the removal of the
// marker follow. No failure loses a committed completion: it waits as a pending completion,
// which the next End Batch finishes (also while the workspace is otherwise blocked), keeping
// the first attempt's finishing time. A legacy Batch has no ledger: its session files are
// written and its marker removed, or it stays as it was.
#include "application/batches/batch_files.hpp"
#include "application/batches/batch_workspace.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_file.hpp"
#include "records/batch.hpp"

namespace kestrum::application {
namespace {

void block_if_unresolved(BatchWorkspace& workspace, const CommandError& error) {
  if (platform::is_unresolved_commit_code(error.code)) workspace.unresolved_error = error;
}

}  // namespace

std::expected<std::optional<model::BatchSessionInfo>, CommandError> end_active_batch(BatchWorkspace& workspace,
                                                                                     std::uint64_t finished_at_ms) {
  const platform::DurablePorts& ports = workspace.ports;
  const Path& root = workspace.batches_root;
  if (workspace.pending_completion) {
    model::BatchLedger pending = std::move(*workspace.pending_completion);
    workspace.pending_completion.reset();
    if (auto done = complete_batch_and_clear_marker(ports, root, pending); !done) {
      workspace.pending_completion = std::move(pending);
      return std::unexpected(std::move(done.error()));
    }
    workspace.last_batch = pending.session;
    return std::optional<model::BatchSessionInfo>(std::move(pending.session));
  }
  if (auto ready = check_batch_workspace_ready(workspace); !ready) return std::unexpected(std::move(ready.error()));

  if (workspace.recovered_legacy_session) {
    model::BatchSessionInfo completed = *workspace.recovered_legacy_session;
    completed.finished_at_ms = finished_at_ms;
    completed.status = model::BatchSessionStatus::Completed;
    auto done = write_legacy_batch_session_files(ports, completed);
    if (done) done = platform::remove_file_durably(ports, root / records::kActiveBatchFileName,
                                                   records::kActiveBatchCommitKind);
    if (!done) return std::unexpected(std::move(done.error()));
    workspace.recovered_legacy_session.reset();
    workspace.last_batch = completed;
    return std::optional<model::BatchSessionInfo>(std::move(completed));
  }

  if (!workspace.active_batch) return workspace.last_batch;  // none is active: the kept one is the last

  model::BatchLedger completed;
  completed.schema_version = workspace.active_batch->schema_version;
  completed.session = workspace.active_batch->session;
  completed.session.finished_at_ms = finished_at_ms;
  completed.session.status = model::BatchSessionStatus::Completed;
  // The runs are not copied: a ledger of thousands of results is moved back if the commit fails.
  completed.runs = std::move(workspace.active_batch->runs);
  if (auto written = write_batch_ledger(ports, completed, workspace.active_batch_texts); !written) {
    workspace.active_batch->runs = std::move(completed.runs);
    block_if_unresolved(workspace, written.error());
    return std::unexpected(std::move(written.error()));
  }
  workspace.active_batch.reset();
  workspace.active_batch_texts.clear();
  if (auto done = complete_batch_and_clear_marker(ports, root, completed); !done) {
    workspace.pending_completion = std::move(completed);
    return std::unexpected(std::move(done.error()));
  }
  workspace.last_batch = completed.session;
  return std::optional<model::BatchSessionInfo>(std::move(completed.session));
}

}  // namespace kestrum::application
