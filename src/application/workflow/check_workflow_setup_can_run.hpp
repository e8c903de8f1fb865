// The admission test shared by the runner and the run command: a recipe runs unless its setup
// check failed or its readiness is cannot-run. The refusal carries the readiness summary and
// the next action, and is recoverable (the operator can change the setup and try again).
#pragma once

#include <expected>

#include "model/command_error.hpp"
#include "model/workflow.hpp"

namespace kestrum::application {

// "workflow_setup_cannot_run", "{summary} Next action: {nextAction}".
std::expected<void, model::CommandError> check_workflow_setup_can_run(
    const model::WorkflowOverview& overview);

}  // namespace kestrum::application
