// What a recipe can run on its own: inspection (enabled, with ROIs and a reference), automatic
// measurement (at least one tool that can run), both, or neither, in which case a recipe with
// manual measurements is a legacy manual one. Computed on the document it is given; never stored.
#pragma once

#include "model/recipe.hpp"

namespace kestrum::domain {

model::RecipeAutomationRole derive_recipe_automation_role(const model::RecipeDocument& recipe);

// A tool runs unattended when it and its Search ROI are enabled, the Search ROI searches inside
// a non-empty rectangle, and its type can measure without help: an edge tool also needs a
// direction and complete edge settings (band ratio strictly between 0 and 0.5); an edge-angle
// tool never runs.
bool is_runnable_auto_measurement_tool(const model::AutoMeasurementTool& tool);

}  // namespace kestrum::domain
