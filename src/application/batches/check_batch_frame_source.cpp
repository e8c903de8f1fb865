// Asked before a run of the active Batch is admitted: a Batch keeps to the frame source of its
// last committed run, as that run's own result names it, so that a part seen by another camera
// (or the built-in test scene, after a restart) is never counted in the lot. The first run of
// a Batch binds it to whatever source it runs on.
#include "application/batches/batch_workspace.hpp"

namespace kestrum::application {

std::expected<void, CommandError> check_batch_frame_source(const BatchWorkspace& workspace,
                                                           std::string_view current_source) {
  if (!workspace.active_batch || workspace.active_batch->runs.empty()) return {};
  const std::string& kept = workspace.active_batch->runs.back().frame_source;
  if (kept == current_source) return {};
  return std::unexpected(CommandError::make_recoverable(
      "workflow_batch_frame_source_changed",
      "This Batch runs on '" + kept + "'. Connect it again before the next run, or end the Batch."));
}

}  // namespace kestrum::application
