// Building the AppState: the roots first (in their fixed order, stopping at the first
// failure), then the start-up recoveries, then the parts with their initial values.
#include "app/state.hpp"

#include "platform/durable_directory.hpp"

namespace kestrum::app {

std::expected<std::unique_ptr<AppState>, model::CommandError> AppState::create(
    StorageRoots roots, std::shared_ptr<camera_backend::CameraBackend> camera_backend) {
  const std::pair<const std::filesystem::path*, const char*> kRoots[] = {
      {&roots.projects, "projects_root"},   {&roots.recipes, "recipes_root"},
      {&roots.references, "references_root"}, {&roots.batches, "batches_root"},
      {&roots.workflow, "workflow_root"},
  };
  for (const auto& [dir, kind] : kRoots) {
    auto created = platform::create_directory_durably(*dir, kind);
    if (!created) return std::unexpected(created.error());
  }

  std::unique_ptr<AppState> state(new AppState());
  state->projects_root = roots.projects;
  state->recipes_root = roots.recipes;
  state->workflow_root = roots.workflow;
  auto preview = create_preview_source(std::move(camera_backend));
  if (!preview) {
    return std::unexpected(
        model::CommandError::make_unrecoverable("synthetic_frames_unencodable", preview.error()));
  }
  state->preview = std::move(*preview);
  // The start-up Batch recovery will build this workspace; the workflow commit journal
  // recovery will then fill `workflow_recovery_outcome`. Both arrive with Batches and
  // workflows; until then there is nothing to recover.
  state->batch_workspace = std::make_shared<LockedBatchWorkspace>(roots.batches);
  return state;
}

}  // namespace kestrum::app
