// Building the AppState: the roots first (in their fixed order, stopping at the first
// failure), then the start-up recoveries, then the parts with their initial values.
#include "app/state.hpp"

#include <system_error>

namespace kestrum::app {
namespace {

// Stands in for the durable directory creation until it is merged.
std::expected<void, model::CommandError> create_root(const std::filesystem::path& dir,
                                                     const std::string& kind) {
  std::error_code error;
  if (std::filesystem::exists(dir, error) && !std::filesystem::is_directory(dir, error)) {
    return std::unexpected(model::CommandError::make_recoverable(
        kind + "_directory_invalid",
        "Durable directory path '" + dir.string() + "' is not a directory."));
  }
  std::filesystem::create_directories(dir, error);
  if (error) {
    return std::unexpected(model::CommandError::make_recoverable(
        kind + "_replace_failed",
        "Unable to create output directory '" + dir.string() + "': " + error.message()));
  }
  return {};
}

}  // namespace

std::expected<std::unique_ptr<AppState>, model::CommandError> AppState::create(StorageRoots roots) {
  const std::pair<const std::filesystem::path*, const char*> kRoots[] = {
      {&roots.projects, "projects_root"},   {&roots.recipes, "recipes_root"},
      {&roots.references, "references_root"}, {&roots.batches, "batches_root"},
      {&roots.workflow, "workflow_root"},
  };
  for (const auto& [dir, kind] : kRoots) {
    auto created = create_root(*dir, kind);
    if (!created) return std::unexpected(created.error());
  }

  std::unique_ptr<AppState> state(new AppState());
  state->projects_root = roots.projects;
  state->recipes_root = roots.recipes;
  state->workflow_root = roots.workflow;
  // The start-up Batch recovery will build this workspace; the workflow commit journal
  // recovery will then fill `workflow_recovery_outcome`. Both arrive with Batches and
  // workflows; until then there is nothing to recover.
  state->batch_workspace = std::make_shared<LockedBatchWorkspace>(roots.batches);
  return state;
}

}  // namespace kestrum::app
