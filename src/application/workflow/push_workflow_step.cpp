// One step appended to a run's list (see push_workflow_step.hpp).
#include "application/workflow/push_workflow_step.hpp"

#include <limits>

namespace kestrum::application {

// The reference points into the vector and dies when a later append reallocates it, so use it at
// once, as the runner does by setting duration_ms in the same statement.
model::WorkflowStepRunResult& push_workflow_step(std::vector<model::WorkflowStepRunResult>& steps,
                                                 std::string_view name,
                                                 model::WorkflowStepStatus status,
                                                 std::string message,
                                                 std::vector<std::string> detail_lines,
                                                 std::uint64_t started_at_ms) {
  constexpr std::size_t kLargestIndex = std::numeric_limits<std::uint32_t>::max();
  model::WorkflowStepRunResult step;
  // Taken before the append, so an empty list gives 1. The cap keeps a huge list at the largest
  // index instead of letting the cast wrap round to 0.
  step.step_index = static_cast<std::uint32_t>(std::min(steps.size() + 1, kLargestIndex));
  step.step_name = std::string(name);
  step.status = status;
  step.started_at_ms = started_at_ms;
  step.message = std::move(message);
  step.detail_lines = std::move(detail_lines);
  return steps.emplace_back(std::move(step));
}

}  // namespace kestrum::application
