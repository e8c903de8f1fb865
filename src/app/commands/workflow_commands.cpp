// The workflow commands: the run, the acknowledgement and reconciliation of its operation, the
// run history and the opening of a run's folder. All hold the asynchronous command lock, and
// each first finishes a commit an earlier run left pending, so none of them works on state
// that commit would still change. The overview of a recipe's workflow is one of the recipe
// checks.
//
// Lock order everywhere: workflow state lock, then the Batch workspace lock. The run (a use
// case of its own) reads the frame-source generation (under the preview state lock) while it
// holds the workflow state lock; the Batch start takes them the other way round, which is safe
// only because both hold the asynchronous command lock and so never overlap.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <mutex>

#include "app/commands/command_families.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/dispatch/work_unit_latch.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "app/state_workflow_operations.hpp"
#include "application/workflow_operations/acknowledgement.hpp"
#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_history.hpp"
#include "application/workflow_operations/run_workflow_operation.hpp"
#include "records/recipe_fingerprint.hpp"
#include "records/workflow.hpp"
#include "records/workflow_checks.hpp"
#include "records/workflow_requests.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

constexpr std::string_view kRunLabel = "running the workflow";

// The test switch that records physical runs: the execution stage appends the operation id
// and syncs it before the runner starts, so a crash test can count runs across kills.
void log_physical_run(const std::string& operation_id) {
  const char* path = std::getenv("KESTRUM_WORKFLOW_RUN_LOG");
  if (path == nullptr || *path == '\0') return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string line = operation_id + "\n";
  (void)!::write(fd, line.data(), line.size());
  ::fsync(fd);
  ::close(fd);
}

// The run's questions to the command layer, answered from the AppState. The run goes on on
// one thread of the blocking pool, and each stage runs there in place as a work unit of the
// command, with its own task failure and its own fault and latch switches.
class CommandRunHost final : public application::WorkflowRunHost {
 public:
  explicit CommandRunHost(const CommandContext& ctx) : ctx_(ctx), preview_(*ctx.state().preview) {}

  std::expected<void, CommandError> finish_pending_commit() override {
    return recover_pending_workflow_commit(ctx_.state());
  }
  std::optional<model::Size> latest_frame_size() override { return app::latest_frame_size(preview_); }
  std::string current_frame_source() override { return current_frame_source_name(preview_); }
  std::expected<model::FrameEvidence, CommandError> capture_frame_evidence() override {
    return app::capture_frame_evidence(preview_, kRunLabel);
  }
  std::expected<void, CommandError> check_frame_source_unchanged(std::uint64_t generation) override {
    return app::check_frame_source_unchanged(preview_, generation);
  }
  std::expected<void, CommandError> run_stage(std::string_view stage, std::function<void()> work) override {
    auto unit = [&] {
      work();
      return true;
    };
    auto outcome = ctx_.runtime().run_here(work_unit_name(ctx_.command(), stage), unit);
    if (!outcome) return std::unexpected(ctx_.task_failure(outcome.error().description, stage));
    return {};
  }
  void hold_stage(std::string_view stage, std::uint64_t generation) override {
    hold_work_unit_until_source_changes(work_unit_name(ctx_.command(), stage), *preview_.state, generation,
                                        *preview_.clock);
  }
  void physical_run_starting(const std::string& operation_id) override { log_physical_run(operation_id); }

 private:
  const CommandContext& ctx_;
  PreviewSource& preview_;
};

asio::awaitable<CommandAnswer> run_workflow(const CommandContext& ctx, model::WorkflowRunRequest request) {
  co_await ctx.acquire_command_lock();
  AppState& state = ctx.state();
  WorkspaceBatchLink link(state.batch_workspace->workspace);
  const application::WorkflowRunStores stores{workflow_runs_of(state), *state.workflow_lock, *state.batch_workspace,
                                              link, *state.reference_library};
  CommandRunHost host(ctx);
  auto run = ctx.runtime().run_on_blocking_pool(
      [&request, &stores, &host] { return application::run_workflow_operation(request, stores, host); });
  auto outcome = co_await std::move(run);
  if (!*outcome) co_return error_answer(outcome->error());
  co_return json_answer(records::to_json(**outcome));
}

asio::awaitable<CommandAnswer> acknowledge_workflow_operation(const CommandContext& ctx,
                                                              model::WorkflowOperationAcknowledgementRequest request) {
  co_await ctx.acquire_command_lock();
  AppState& state = ctx.state();
  auto id = application::canonical_workflow_operation_id(request.operation_id);
  if (!id) co_return error_answer(id.error());
  if (auto pending = recover_pending_workflow_commit(state); !pending) co_return error_answer(pending.error());
  const application::WorkflowRuns runs = workflow_runs_of(state);
  std::lock_guard workflow(*state.workflow_lock);
  auto resolved = application::resolve_acknowledged_operation_id(runs, *id, request.recipe.recipe_id);
  if (!resolved) co_return error_answer(resolved.error());
  if (auto done = application::acknowledge_workflow_operation_intent(runs, *resolved); !done) {
    co_return error_answer(done.error());
  }
  co_return json_answer("null");
}

asio::awaitable<CommandAnswer> reconcile_workflow_operation(const CommandContext& ctx,
                                                            model::WorkflowOperationReconciliationRequest request) {
  co_await ctx.acquire_command_lock();
  AppState& state = ctx.state();
  auto id = application::canonical_workflow_operation_id(request.operation_id);
  if (!id) co_return error_answer(id.error());
  auto fingerprint = records::fingerprint_recipe(request.recipe.draft);
  if (!fingerprint) co_return error_answer(fingerprint.error());
  if (auto pending = recover_pending_workflow_commit(state); !pending) co_return error_answer(pending.error());
  const application::WorkflowRuns runs = workflow_runs_of(state);
  std::lock_guard workflow(*state.workflow_lock);
  auto reconciled = application::reconcile_workflow_operation_intent(runs, *id, request.recipe.recipe_id, *fingerprint,
                                                                     state.ports.clock.wall_clock_ms());
  if (!reconciled) co_return error_answer(reconciled.error());
  co_return json_answer(records::to_json(model::WorkflowReconciliationReceipt{reconciled->first, reconciled->second}));
}

asio::awaitable<CommandAnswer> list_workflow_run_history(const CommandContext& ctx) {
  co_await ctx.acquire_command_lock();
  AppState& state = ctx.state();
  if (auto pending = recover_pending_workflow_commit(state); !pending) co_return error_answer(pending.error());
  auto unit = ctx.run_work_unit([runs = workflow_runs_of(state), lock = state.workflow_lock] {
    std::lock_guard workflow(*lock);
    return application::read_workflow_run_history(runs);
  });
  auto history = co_await std::move(unit);
  co_return encode_outcome(history);
}

asio::awaitable<CommandAnswer> open_workflow_run_output(const CommandContext& ctx, std::string run_id) {
  co_await ctx.acquire_command_lock();
  AppState& state = ctx.state();
  if (auto pending = recover_pending_workflow_commit(state); !pending) co_return error_answer(pending.error());
  auto unit = ctx.run_work_unit([runs = workflow_runs_of(state), lock = state.workflow_lock,
                                 run_id]() -> std::expected<std::string, CommandError> {
    std::lock_guard workflow(*lock);
    auto history = application::read_workflow_run_history(runs);
    if (!history) return std::unexpected(std::move(history.error()));
    for (const auto& item : *history) {
      if (item.run_id != run_id) continue;
      return records::validate_workflow_output_path(runs.root.string(), run_id, item.output_folder,
                                                    item.result_json_path);
    }
    return std::unexpected(
        CommandError::make_recoverable("workflow_run_not_found", "Workflow run '" + run_id + "' was not found."));
  });
  auto folder = co_await std::move(unit);
  if (!folder) co_return error_answer(folder.error());
  auto answer = answer_folder_opened(ctx, *folder);
  co_return co_await std::move(answer);
}

}  // namespace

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
      task_command("run_workflow", held, run_stages, arguments(argument<model::WorkflowRunRequest>("request")),
                   run_workflow),
      // Neither runs a work unit, so neither has a task failure.
      task_command("acknowledge_workflow_operation", held, {},
                   arguments(argument<model::WorkflowOperationAcknowledgementRequest>("request")),
                   acknowledge_workflow_operation),
      task_command("reconcile_workflow_operation", held, {},
                   arguments(argument<model::WorkflowOperationReconciliationRequest>("request")),
                   reconcile_workflow_operation),
      task_command("list_workflow_run_history", held,
                   {{"workflow_history_task_failed", "Workflow history loading stopped unexpectedly: "}}, arguments(),
                   list_workflow_run_history),
      task_command("open_workflow_run_output", held,
                   {{"workflow_open_task_failed", "Workflow output lookup stopped unexpectedly: "}},
                   arguments(argument<std::string>("runId")), open_workflow_run_output),
  };
}

}  // namespace kestrum::app
