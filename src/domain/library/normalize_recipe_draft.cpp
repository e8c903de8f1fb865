// Ids are trimmed before they are compared: the alignment flag follows the trimmed ROI id
// against the alignment id as submitted (which is not trimmed), and the selected tool must
// name a tool after the tools' ids were trimmed.
#include "domain/library/normalize_recipe_draft.hpp"

#include <algorithm>

#include "base/trim_white_space.hpp"
#include "domain/validation/validate_recipe.hpp"

namespace kestrum::domain {
namespace {

// The trimmed copy is complete before the assignment starts, so the text is never overwritten
// while it is still being read.
void trim(std::string& text) {
  text = std::string(base::trim_white_space(text));
}

// The tool's own id has to be trimmed first, because the search ROI's link is copied from it; the
// other way round, the link could keep white space that the id has lost.
void normalize_tool(model::AutoMeasurementTool& tool) {
  trim(tool.id);
  trim(tool.name);
  if (!tool.search_roi) return;
  model::AutoMeasurementSearchRoi& search = *tool.search_roi;
  trim(search.id);
  trim(search.name);
  search.linked_tool_id = tool.id;
  // "Any" on the search ROI means it takes the tool's setting, while a specific value stays. If
  // the tool is also "Any", the result is still "Any".
  if (search.direction == model::AutoMeasurementDirection::Any) search.direction = tool.direction;
  if (search.polarity == model::AutoMeasurementEdgePolarity::Any) search.polarity = tool.polarity;
}

}  // namespace

// Content counts even when its part is switched off: a disabled inspection that still holds one
// ROI makes the recipe "inspection", and adding one tool makes it "mixed".
model::RecipeMode derive_recipe_mode(const model::RecipeDraft& draft) {
  const bool inspection =
      draft.inspection.enabled || !draft.inspection.rois.empty() || draft.inspection.reference.has_value();
  const bool measurement = draft.manual_measurement.enabled || !draft.manual_measurement.measurements.empty() ||
                           !draft.auto_measurement.tools.empty();
  if (inspection && measurement) return model::RecipeMode::Mixed;
  if (inspection) return model::RecipeMode::Inspection;
  if (measurement) return model::RecipeMode::Measurement;
  return model::RecipeMode::Draft;
}

// Stricter than the mode: stored ROIs or manual measurements add no step while their part is off,
// so a recipe can have the mode "inspection" and no inspect step.
std::vector<model::WorkflowStepType> derive_workflow_steps(const model::RecipeDraft& draft) {
  std::vector<model::WorkflowStepType> steps;
  if (draft.capture.enabled) steps.push_back(model::WorkflowStepType::Capture);
  if (draft.inspection.enabled) steps.push_back(model::WorkflowStepType::Inspect);
  if (draft.manual_measurement.enabled || !draft.auto_measurement.tools.empty()) {
    steps.push_back(model::WorkflowStepType::Measure);
  }
  if (draft.report.enabled) steps.push_back(model::WorkflowStepType::Report);
  return steps;
}

std::expected<model::RecipeDraft, model::CommandError> normalize_recipe_draft(model::RecipeDraft draft) {
  trim(draft.name);
  trim(draft.description);

  const std::optional<std::string>& alignment_roi_id = draft.inspection.alignment.alignment_roi_id;
  for (model::NamedRoi& roi : draft.inspection.rois) {
    trim(roi.id);
    trim(roi.name);
    // Written for each ROI whether it matches or not, so a submitted flag never survives; without
    // an alignment id all of them become false.
    roi.is_alignment_roi = alignment_roi_id.has_value() && *alignment_roi_id == roi.id;
  }

  model::AutoMeasurementConfiguration& auto_measurement = draft.auto_measurement;
  std::ranges::for_each(auto_measurement.tools, normalize_tool);
  const auto& tools = auto_measurement.tools;
  const bool selected_exists =
      auto_measurement.selected_tool_id && std::ranges::any_of(tools, [&](const model::AutoMeasurementTool& tool) {
        return tool.id == *auto_measurement.selected_tool_id;
      });
  // A selection that matches no tool falls back to the first tool, or to none when the list is
  // empty. A selection naming a deleted tool therefore ends up on the front one.
  if (!selected_exists) {
    auto_measurement.selected_tool_id = tools.empty() ? std::nullopt : std::optional<std::string>(tools.front().id);
  }

  // Both are derived before the check below, so that it sees the draft exactly as it will be
  // returned.
  draft.mode = derive_recipe_mode(draft);
  draft.workflow_steps = derive_workflow_steps(draft);

  if (auto valid = validate_recipe(draft); !valid) return std::unexpected(std::move(valid.error()));
  return draft;
}

}  // namespace kestrum::domain
