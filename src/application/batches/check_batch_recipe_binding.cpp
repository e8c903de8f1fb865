// Asked before a physical run: a run joins the active Batch only for the very recipe revision
// and configuration the Batch was started with. The configuration alone differing gives the
// same message, naming equal revisions.
#include "application/batches/batch_workspace.hpp"

namespace kestrum::application {

std::expected<std::optional<std::string>, CommandError> check_batch_recipe_binding(
    const BatchWorkspace& workspace, const model::RecipeDocument& recipe,
    std::string_view configuration_fingerprint) {
  auto active = active_batch_id_for_workflow(workspace);
  if (!active || !*active) return active;
  const model::BatchSessionInfo& session = workspace.active_batch->session;
  if (session.recipe_id == recipe.recipe_id && session.recipe_revision == recipe.revision &&
      session.configuration_fingerprint == configuration_fingerprint) {
    return active;
  }
  return std::unexpected(CommandError::make_recoverable(
      "batch_recipe_mismatch", "Workflow Recipe " + recipe.recipe_id + " revision " + std::to_string(recipe.revision) +
                                   " does not match active Batch Recipe " + session.recipe_id + " revision " +
                                   std::to_string(session.recipe_revision) + ". No physical run was started."));
}

}  // namespace kestrum::application
