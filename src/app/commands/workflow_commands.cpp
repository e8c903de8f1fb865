// The workflow commands: the run, the acknowledgement and reconciliation of its operation,
// the run history and the opening of a run's folder. All hold the asynchronous command lock.
// Declared here; their handlers come with the run command. The overview of a recipe's
// workflow is one of the recipe checks.
#include "app/commands/command_families.hpp"
#include "records/recipe.hpp"
#include "records/workflow_requests.hpp"

namespace kestrum::app {

std::vector<CommandRow> workflow_command_rows() {
  using enum CommandLock;
  // The run has one work unit a stage, each with its own failure.
  const std::vector<TaskFailure> run_stages = {
      {"workflow_reference_task_failed", "Workflow reference loading stopped unexpectedly: ", false, "reference"},
      {"workflow_execution_task_failed", "Workflow execution stopped unexpectedly: ", false, "execution"},
      {"workflow_result_task_failed", "Workflow result persistence stopped unexpectedly: ", false, "result"},
      {"workflow_report_task_failed", "Workflow report generation stopped unexpectedly: ", false, "report"},
  };
  return {
      task_command("run_workflow", held, run_stages, arguments(argument<model::WorkflowRunRequest>("request"))),
      // Neither runs a work unit, so neither has a task failure.
      task_command("acknowledge_workflow_operation", held, {},
                   arguments(argument<model::WorkflowOperationAcknowledgementRequest>("request"))),
      task_command("reconcile_workflow_operation", held, {},
                   arguments(argument<model::WorkflowOperationReconciliationRequest>("request"))),
      task_command("list_workflow_run_history", held,
                   {{"workflow_history_task_failed", "Workflow history loading stopped unexpectedly: "}}, arguments()),
      task_command("open_workflow_run_output", held,
                   {{"workflow_open_task_failed", "Workflow output lookup stopped unexpectedly: "}},
                   arguments(argument<std::string>("runId"))),
  };
}

}  // namespace kestrum::app
