// The Batch commands: the workspace snapshot and the start and end of a Batch hold the
// asynchronous command lock and replay a pending Workflow commit first; the two output
// commands open a Batch's or a Batch run's folder without waiting for a running Workflow.
// Every body runs on the blocking pool under the Batch workspace lock.
#include "app/commands/command_families.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "app/state_workflow_operations.hpp"
#include "application/batches/batch_workspace.hpp"
#include "application/workflow_operations/operation_intents.hpp"
#include "base/utf8.hpp"
#include "platform/uuid.hpp"
#include "records/batch.hpp"
#include "records/workflow.hpp"
#include "records/workflow_checks.hpp"
#include "records/workflow_requests.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

// A Batch change under the workflow state lock, then the workspace lock, once no workflow
// operation holds it back.
template <class Change>
auto change_batch(std::mutex& workflow_lock, const application::WorkflowRuns& runs,
                  application::LockedBatchWorkspace& locked, Change change) -> decltype(change(locked.workspace)) {
  // This guard lives to the end of the function, so the check below and the change happen under
  // one hold of the workflow lock. Releasing it between them would let the checked state go stale
  // before the change is made.
  std::lock_guard workflow(workflow_lock);
  // A refusal returns before the workspace lock is taken and before `change` is called, so the
  // Batch workspace is left as it was.
  if (auto allowed = application::check_workflow_operations_allow_batch_change(runs); !allowed) {
    return std::unexpected(std::move(allowed.error()));
  }
  std::lock_guard batch(locked.mutex);
  // The callable runs with both locks held. It must not take the workflow lock again, since a
  // std::mutex is not recursive, and it must return an expected whose error can be built from the
  // refusal above.
  return change(locked.workspace);
}

// Joined under the Pictures folder by `open_batch_run_output`, giving Pictures/KESTRUM
// Studio/WorkflowRuns as the root that a run's stored output path is checked against.
constexpr const char* kStudioFolder = "KESTRUM Studio";
constexpr const char* kWorkflowRunsFolder = "WorkflowRuns";

// The outcome has two layers: the expected tells whether the work failed, and the optional inside
// it whether there is a session to show. An empty optional is a success and answers JSON null, so
// the page must tell null from an error.
CommandAnswer session_answer(const std::expected<std::optional<model::BatchSessionInfo>, CommandError>& outcome) {
  if (!outcome) return error_answer(outcome.error());
  if (!*outcome) return json_answer("null");
  return json_answer(records::to_json(**outcome));
}

// The values that identify the Batch are fixed before the work is queued. The work unit then
// confirms that the frame source is still the same one and starts the session, all under the
// preview lock.
asio::awaitable<CommandAnswer> start_batch(const CommandContext& ctx, model::BatchStartRequest request) {
  co_await ctx.acquire_command_lock();
  AppState& state = ctx.state();
  if (auto pending = recover_pending_workflow_commit(state); !pending) co_return error_answer(pending.error());
  // Read before the unit is queued and compared again inside it. If this reads 7 and the source
  // has moved on to 8 when the unit gets the preview lock, the command answers the frame-source
  // error and starts nothing.
  const std::uint64_t generation = state.preview->state->generation();
  // One clock reading serves both the id candidate and the session's start time, so the two cannot
  // disagree.
  const std::uint64_t started_at_ms = state.ports.clock.wall_clock_ms();
  // The recipe's name must be read here, before the capture below moves the recipe out of the
  // request.
  std::string candidate = application::make_batch_id_candidate(
      started_at_ms, request.recipe.draft.name, platform::uuid_simple_hex(state.ports.durable.uuids.new_v4()));
  auto unit = ctx.run_work_unit([preview = state.preview->state, workflow_lock = state.workflow_lock,
                                 workspace = state.batch_workspace, runs = workflow_runs_of(state),
                                 recipe = std::move(request.recipe), candidate = std::move(candidate), started_at_ms,
                                 generation] {
    // Here alone the preview lock is held around the workflow and workspace locks, while the
    // run command takes the preview lock inside the workflow lock. Both hold the asynchronous
    // command lock, so the two never wait on each other; every other holder of the preview
    // lock takes no lock beyond a store's.
    return preview->with_lock([&](PreviewState::Snapshot now) -> std::expected<model::BatchSessionInfo, CommandError> {
      if (now.generation != generation) return std::unexpected(frame_source_changed_error());
      // Capturing by reference is enough here, because `change_batch` calls the lambda before it
      // returns, while the unit's own captures are still alive.
      return change_batch(*workflow_lock, runs, *workspace, [&](application::BatchWorkspace& w) {
        return application::start_batch_session(w, candidate, recipe, started_at_ms);
      });
    });
  });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

// Ending takes no preview lock and compares no generation, unlike starting, so a source that
// changed meanwhile does not stop a Batch from being ended.
asio::awaitable<CommandAnswer> end_batch(const CommandContext& ctx) {
  co_await ctx.acquire_command_lock();
  AppState& state = ctx.state();
  if (auto pending = recover_pending_workflow_commit(state); !pending) co_return error_answer(pending.error());
  auto unit = ctx.run_work_unit([workflow_lock = state.workflow_lock, workspace = state.batch_workspace,
                                 runs = workflow_runs_of(state), clock = &state.ports.clock] {
    return change_batch(*workflow_lock, runs, *workspace, [&](application::BatchWorkspace& w) {
      // The clock is read once both locks are held, so the end time passed on is that of the
      // change itself and not of the moment the command was queued.
      return application::end_active_batch(w, clock->wall_clock_ms());
    });
  });
  auto outcome = co_await std::move(unit);
  co_return session_answer(outcome);
}

// Only the workspace lock is needed for the read, so this does not go through `change_batch` and
// is not refused for a workflow operation. The pending commit is replayed first, so the snapshot
// is loaded after it.
asio::awaitable<CommandAnswer> get_batch_workspace(const CommandContext& ctx) {
  co_await ctx.acquire_command_lock();
  AppState& state = ctx.state();
  if (auto pending = recover_pending_workflow_commit(state); !pending) co_return error_answer(pending.error());
  auto unit = ctx.run_work_unit([workspace = state.batch_workspace] {
    std::lock_guard batch(workspace->mutex);
    return application::load_batch_workspace(workspace->workspace);
  });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

asio::awaitable<CommandAnswer> open_batch_output(const CommandContext& ctx, std::string batch_id) {
  auto unit = ctx.run_work_unit([workspace = ctx.state().batch_workspace,
                                 batch_id = std::move(batch_id)]() -> std::expected<std::filesystem::path, CommandError> {
    // The lock covers the lookup alone. It is released when the unit returns, before the opener
    // starts, so a slow file manager does not hold up other users of the workspace.
    std::lock_guard batch(workspace->mutex);
    const application::BatchWorkspace& w = workspace->workspace;
    if (auto owned = application::check_batch_folder_owned(w); !owned) return std::unexpected(std::move(owned.error()));
    auto session = application::load_batch_session(w.ports, w.batches_root, batch_id);
    if (!session) return std::unexpected(std::move(session.error()));
    // The path is formed only after a session has been loaded under this id; an id without a
    // loadable session answers that load's error and opens nothing.
    return w.batches_root / batch_id;
  });
  auto folder = co_await std::move(unit);
  if (!folder) co_return error_answer(folder.error());
  auto answer = answer_folder_opened(ctx, *folder);
  co_return co_await std::move(answer);
}

// The folder opened is the one recorded in the Batch's run item, after it has been checked against
// the workflow runs root and the run id.
asio::awaitable<CommandAnswer> open_batch_run_output(const CommandContext& ctx, std::string batch_id,
                                                     std::string run_id) {
  auto pictures_dir = resolve_pictures_dir(ctx.application());
  if (!pictures_dir) co_return error_answer(pictures_dir.error());
  const std::filesystem::path workflow_runs = *pictures_dir / kStudioFolder / kWorkflowRunsFolder;

  // `run_id` is copied because the path check after the unit needs it again, while `batch_id` is
  // used only inside the unit and can be moved.
  auto unit = ctx.run_work_unit([workspace = ctx.state().batch_workspace, batch_id = std::move(batch_id),
                                 run_id]() -> std::expected<model::BatchRunItem, CommandError> {
    std::lock_guard batch(workspace->mutex);
    if (auto owned = application::check_batch_folder_owned(workspace->workspace); !owned) {
      return std::unexpected(std::move(owned.error()));
    }
    return application::find_batch_run(workspace->workspace, batch_id, run_id);
  });
  auto item = co_await std::move(unit);
  if (!item) co_return error_answer(item.error());
  auto folder = records::validate_workflow_output_path(base::to_utf8_lossy(workflow_runs.native()), run_id,
                                                       item->output_folder, item->result_json_path);
  if (!folder) co_return error_answer(folder.error());
  auto answer = answer_folder_opened(ctx, *folder);
  co_return co_await std::move(answer);
}

}  // namespace

std::vector<CommandRow> batch_command_rows() {
  using enum CommandLock;
  // A row marked `held` belongs to a handler that awaits `acquire_command_lock` first. The row and
  // the handler state the same thing separately, so a change to one needs the same change in the
  // other.
  return {
      task_command("get_batch_workspace", held,
                   {{"batch_workspace_task_failed", "Batch workspace loading stopped unexpectedly: "}}, arguments(),
                   get_batch_workspace),
      task_command("start_batch", held, {{"batch_start_task_failed", "Batch start stopped unexpectedly: "}},
                   arguments(argument<model::BatchStartRequest>("request")), start_batch),
      task_command("end_batch", held, {{"batch_end_task_failed", "Batch completion stopped unexpectedly: "}},
                   arguments(), end_batch),
      task_command("open_batch_output", none,
                   {{"batch_open_task_failed", "Batch output lookup stopped unexpectedly: "}},
                   arguments(argument<std::string>("batchId")), open_batch_output),
      task_command("open_batch_run_output", none,
                   {{"batch_run_open_task_failed", "Batch run output lookup stopped unexpectedly: "}},
                   arguments(argument<std::string>("batchId"), argument<std::string>("runId")), open_batch_run_output),
  };
}

}  // namespace kestrum::app
