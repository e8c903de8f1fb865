// The Batch commands: the workspace, the start and end of a Batch (under the asynchronous
// command lock) and the opening of a Batch's or a Batch run's folder. Declared here; their
// handlers come with the Batch workspace.
#include "app/commands/command_families.hpp"
#include "records/workflow_requests.hpp"

namespace kestrum::app {

std::vector<CommandRow> batch_command_rows() {
  using enum CommandLock;
  return {
      task_command("get_batch_workspace", held,
                   {{"batch_workspace_task_failed", "Batch workspace loading stopped unexpectedly: "}}, arguments()),
      task_command("start_batch", held, {{"batch_start_task_failed", "Batch start stopped unexpectedly: "}},
                   arguments(argument<model::BatchStartRequest>("request"))),
      task_command("end_batch", held, {{"batch_end_task_failed", "Batch completion stopped unexpectedly: "}},
                   arguments()),
      task_command("open_batch_output", none,
                   {{"batch_open_task_failed", "Batch output lookup stopped unexpectedly: "}},
                   arguments(argument<std::string>("batchId"))),
      task_command("open_batch_run_output", none,
                   {{"batch_run_open_task_failed", "Batch run output lookup stopped unexpectedly: "}},
                   arguments(argument<std::string>("batchId"), argument<std::string>("runId"))),
  };
}

}  // namespace kestrum::app
