// The result a run keeps when its report stage never finishes: the physical outcome stands,
// but no report artifacts are claimed and a passed run is marked as needing attention.
#include "application/workflow_operations/commit_journal.hpp"

#include "records/workflow.hpp"

namespace kestrum::application {

model::WorkflowRunResult describe_interrupted_report_outcome(const model::WorkflowRunResult& result,
                                                             bool interrupted) {
  model::WorkflowRunResult copy = result;
  if (!interrupted) return copy;
  copy.report_artifacts = std::nullopt;
  if (copy.overall_status == model::WorkflowRunStatus::Passed) copy.overall_status = model::WorkflowRunStatus::Warning;
  for (auto& step : copy.step_results) {
    if (step.step_name != records::kStepGenerateReportOutputs) continue;
    step.status = model::WorkflowStepStatus::Warning;
    step.message = std::string(kReportInterruptedMessage);
    break;
  }
  return copy;
}

}  // namespace kestrum::application
