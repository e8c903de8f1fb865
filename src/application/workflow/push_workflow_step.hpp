// Appends one step to a run's step list, numbered from 1 in list order, stamped with the run's
// start and no finish time, and untimed: a timed step sets its duration right after.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/workflow.hpp"

namespace kestrum::application {

model::WorkflowStepRunResult& push_workflow_step(std::vector<model::WorkflowStepRunResult>& steps,
                                                 std::string_view name,
                                                 model::WorkflowStepStatus status,
                                                 std::string message,
                                                 std::vector<std::string> detail_lines,
                                                 std::uint64_t started_at_ms);

}  // namespace kestrum::application
