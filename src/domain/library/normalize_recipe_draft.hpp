// Puts a submitted recipe into its stored form before it is saved: names and ids trimmed, the
// alignment flag of each ROI, each Search ROI's link and inherited direction and polarity, the
// selected tool, the mode and the workflow steps derived from the content (what was submitted
// for those is ignored); then the recipe content gate. Notes are kept as written.
#pragma once

#include <expected>

#include "model/command_error.hpp"
#include "model/recipe.hpp"

namespace kestrum::domain {

std::expected<model::RecipeDraft, model::CommandError> normalize_recipe_draft(model::RecipeDraft draft);

// What the recipe's content makes it: "mixed" with an inspection part and a measurement part,
// "inspection" or "measurement" with one, "draft" with neither.
model::RecipeMode derive_recipe_mode(const model::RecipeDraft& draft);

// "capture", "inspect", "measure", "report", each when its part is switched on (measuring
// also when the recipe has tools), in that order.
std::vector<model::WorkflowStepType> derive_workflow_steps(const model::RecipeDraft& draft);

}  // namespace kestrum::domain
