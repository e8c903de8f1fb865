// Which Batch a Workflow run or a camera control change meets. A recovered legacy Batch takes
// no runs, so it must be ended before anything runs again.
#include "application/batches/batch_workspace.hpp"

namespace kestrum::application {

std::expected<std::optional<std::string>, CommandError> active_batch_id_for_workflow(
    const BatchWorkspace& workspace) {
  if (auto ready = check_batch_workspace_ready(workspace); !ready) return std::unexpected(std::move(ready.error()));
  if (workspace.recovered_legacy_session) {
    return std::unexpected(CommandError::make_recoverable(
        "batch_legacy_end_required", "Recovered legacy Batch '" + workspace.recovered_legacy_session->batch_id +
                                         "' is End-only. End it before running another Workflow."));
  }
  if (!workspace.active_batch) return std::optional<std::string>{};
  return std::optional<std::string>{workspace.active_batch->session.batch_id};
}

}  // namespace kestrum::application
