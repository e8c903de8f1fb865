/*
 * Classifies a recipe by what its content allows to run, without changing it. The tool check is
 * applied to the recipe's tools until one passes, and that answer is combined with the inspection
 * test. Manual measurements are looked at only when both fail, so they never alter the role of a
 * recipe that can run.
 */
#include "domain/library/derive_recipe_automation_role.hpp"

#include <algorithm>

namespace kestrum::domain {

bool is_runnable_auto_measurement_tool(const model::AutoMeasurementTool& tool) {
  if (!tool.enabled || !tool.search_roi) return false;
  const model::AutoMeasurementSearchRoi& search = *tool.search_roi;
  if (!search.enabled || search.search_area_mode != model::AutoMeasurementSearchAreaMode::SearchRoi ||
      search.rect.width == 0 || search.rect.height == 0) {
    return false;
  }
  using enum model::AutoMeasurementToolType;
  switch (tool.tool_type) {
    case EdgeDistance:
    case Width:
    case Height:
    case Gap: {
      const model::AutoMeasurementEdgeSettings& edges = tool.edge_settings;
      // One specific direction is enough: `Any` on the search area passes if the tool names a
      // direction, and the reverse.
      const bool has_direction = !(search.direction == model::AutoMeasurementDirection::Any &&
                                   tool.direction == model::AutoMeasurementDirection::Any);
      return has_direction && edges.threshold != 0 && edges.maximum_edge_points != 0 &&
             edges.minimum_edge_points_per_band != 0 && edges.edge_band_ratio > 0.0 && edges.edge_band_ratio < 0.5;
    }
    case CircleDiameter:
    case RectangleWidthHeight:
      return true;
    case EdgeAngle:
      return false;
  }
  return false;
}

model::RecipeAutomationRole derive_recipe_automation_role(const model::RecipeDocument& recipe) {
  const model::RecipeDraft& draft = recipe.draft;
  const bool inspection_ready =
      draft.inspection.enabled && !draft.inspection.rois.empty() && draft.inspection.reference.has_value();
  const bool runnable_tool = std::ranges::any_of(draft.auto_measurement.tools, is_runnable_auto_measurement_tool);
  using enum model::RecipeAutomationRole;
  // Order matters: a runnable tool plus a ready inspection must give the mixed role before the
  // inspection-only test is reached.
  if (runnable_tool) return inspection_ready ? MixedAutomation : AutoMeasurementAutomation;
  if (inspection_ready) return InspectionAutomation;
  if (!draft.manual_measurement.measurements.empty()) return ManualMeasurementLegacy;
  return Empty;
}

}  // namespace kestrum::domain
