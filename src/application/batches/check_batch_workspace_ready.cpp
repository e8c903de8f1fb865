// The first step of every Batch operation: a stored error blocks everything until the next
// start; a completed Batch still waiting for its projections lets only End Batch through.
#include "application/batches/batch_workspace.hpp"

namespace kestrum::application {

std::expected<void, CommandError> check_batch_workspace_ready(const BatchWorkspace& workspace) {
  if (workspace.unresolved_error) return std::unexpected(*workspace.unresolved_error);
  if (workspace.pending_completion) {
    return std::unexpected(CommandError::make_recoverable(
        "batch_completion_repair_pending",
        "Batch '" + workspace.pending_completion->session.batch_id +
            "' is completed, but its projections or active marker still require repair. Retry End Batch."));
  }
  return {};
}

}  // namespace kestrum::application
