/*
 * Builds recipe list entries, either from a loaded document or from just the name of a folder that
 * could not be read. The `unreadable` flag tells the two apart.
 */
#include "domain/library/summarize_recipe.hpp"

#include <string>

#include "domain/library/derive_recipe_automation_role.hpp"
#include "domain/library/saturating_count.hpp"

namespace kestrum::domain {

// The role is derived from the whole document at each call, whereas the mode is copied from the
// draft, so a change to the mode rules does not show here until the recipe is normalized again.
model::RecipeSummary summarize_recipe(const model::RecipeDocument& recipe) {
  const model::RecipeDraft& draft = recipe.draft;
  return model::RecipeSummary{
      .recipe_id = recipe.recipe_id,
      .name = draft.name,
      .mode = draft.mode,
      .automation_role = derive_recipe_automation_role(recipe),
      .revision = recipe.revision,
      .updated_at_ms = recipe.updated_at_ms,
      .frame_size = draft.capture.frame_size,
      .inspection_roi_count = saturating_count(draft.inspection.rois.size()),
      .has_reference = draft.inspection.reference.has_value(),
      .manual_measurement_count = saturating_count(draft.manual_measurement.measurements.size()),
      .auto_measurement_tool_count = saturating_count(draft.auto_measurement.tools.size()),
      .unreadable = false,
  };
}

model::RecipeSummary unreadable_recipe_summary(std::string_view folder_name) {
  model::RecipeSummary summary;
  summary.recipe_id = std::string(kUnreadableIdPrefix) + std::string(folder_name);
  summary.name = std::string(folder_name);
  // Mode and role get the values of a recipe without content; the remaining fields keep the
  // defaults of the summary type.
  summary.mode = model::RecipeMode::Draft;
  summary.automation_role = model::RecipeAutomationRole::Empty;
  summary.unreadable = true;
  return summary;
}

}  // namespace kestrum::domain
