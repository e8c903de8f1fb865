// The admission test (see check_workflow_setup_can_run.hpp).
#include "application/workflow/check_workflow_setup_can_run.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> check_workflow_setup_can_run(
    const model::WorkflowOverview& overview) {
  // Either condition alone refuses. A Warning verdict passes unless readiness says cannot-run. The
  // refusal text comes from readiness in both cases, so an overview with a failed check needs its
  // summary and next action filled.
  if (overview.validation.severity == model::RecipeValidationSeverity::Failed ||
      overview.readiness.status == model::SetupReadinessStatus::CannotRun) {
    return std::unexpected(model::CommandError::make_recoverable(
        "workflow_setup_cannot_run",
        overview.readiness.summary + " Next action: " + overview.readiness.next_action));
  }
  return {};
}

}  // namespace kestrum::application
