// The snapshot of `get_batch_workspace`: what the workspace knows in memory, and the newest
// Batches as the disk tells them; an unreadable Batch on disk fails the snapshot as a whole.
#include "application/batches/batch_files.hpp"
#include "application/batches/batch_workspace.hpp"
#include "records/batch.hpp"

namespace kestrum::application {

std::expected<model::BatchWorkspaceSnapshot, CommandError> load_batch_workspace(const BatchWorkspace& workspace) {
  if (auto ready = check_batch_workspace_ready(workspace); !ready) return std::unexpected(std::move(ready.error()));
  model::BatchWorkspaceSnapshot snapshot;
  if (workspace.active_batch) {
    snapshot.active_batch = workspace.active_batch->session;
  } else if (workspace.recovered_legacy_session) {
    snapshot.active_batch = workspace.recovered_legacy_session;
  }
  if (const model::BatchSessionInfo* last = last_batch_of(workspace)) snapshot.last_batch = *last;
  auto recent = scan_recent_batches(workspace.ports, workspace.batches_root);
  if (!recent) return std::unexpected(std::move(recent.error()));
  snapshot.recent_batches.reserve(recent->size());
  for (const auto& session : *recent) snapshot.recent_batches.push_back(records::make_batch_session_summary(session));
  return snapshot;
}

}  // namespace kestrum::application
