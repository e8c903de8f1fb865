// The recipe the run command tests run: the workflow tests' complete recipe with capture and
// measure only, no reference, no calibration, and the report step only when asked, so that
// it runs on the synthetic frame without a stored reference.
#pragma once

#include "application/workflow/recipes.hpp"
#include "model/recipe.hpp"

namespace kestrum::application::testing {

inline model::RecipeDocument runnable_recipe(bool with_report = false) {
  auto document = complete_recipe();
  document.draft.workflow_steps = {model::WorkflowStepType::Capture, model::WorkflowStepType::Measure};
  document.draft.inspection.enabled = false;
  document.draft.inspection.reference.reset();
  document.draft.inspection.rois.clear();
  document.draft.manual_measurement.calibration.reset();
  document.draft.report = {with_report, false, with_report, false};
  if (with_report) document.draft.workflow_steps.push_back(model::WorkflowStepType::Report);
  return document;
}

}  // namespace kestrum::application::testing
