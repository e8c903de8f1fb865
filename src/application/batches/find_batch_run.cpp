// A run of any Batch, active or completed, by its run id; the first of equal ids wins.
#include "application/batches/batch_workspace.hpp"

namespace kestrum::application {

std::expected<model::BatchRunItem, CommandError> find_batch_run(const BatchWorkspace& workspace,
                                                                std::string_view batch_id,
                                                                std::string_view run_id) {
  auto session = load_batch_session(workspace.ports, workspace.batches_root, batch_id);
  if (!session) return std::unexpected(std::move(session.error()));
  for (auto& item : session->run_items) {
    if (item.run_id == run_id) return std::move(item);
  }
  return std::unexpected(CommandError::make_recoverable(
      "batch_run_not_found",
      "Run '" + std::string(run_id) + "' was not found in batch '" + std::string(batch_id) + "'."));
}

}  // namespace kestrum::application
