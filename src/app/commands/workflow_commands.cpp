// The workflow commands: the run, the acknowledgement and reconciliation of its operation, the
// run history and the opening of a run's folder. All hold the asynchronous command lock, and
// each first finishes a commit an earlier run left pending, so none of them works on state
// that commit would still change. The overview of a recipe's workflow is one of the recipe
// checks.
//
// Lock order everywhere: workflow state lock, then the Batch workspace lock. The run reads
// the frame-source generation (under the preview state lock) while it holds the workflow
// state lock; the Batch start takes them the other way round, which is safe only because
// both hold the asynchronous command lock and so never overlap.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "app/commands/command_families.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/dispatch/work_unit_latch.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "app/state_workflow_operations.hpp"
#include "application/references/load_reference_asset.hpp"
#include "application/workflow/build_workflow_overview.hpp"
#include "application/workflow/check_workflow_setup_can_run.hpp"
#include "application/workflow/run_recipe_workflow.hpp"
#include "application/workflow_operations/acknowledgement.hpp"
#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_folder_result_manifest.hpp"
#include "application/workflow_operations/run_history.hpp"
#include "json/value.hpp"
#include "records/recipe.hpp"
#include "records/recipe_fingerprint.hpp"
#include "records/workflow.hpp"
#include "records/workflow_checks.hpp"
#include "records/workflow_requests.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;
using Phase = model::WorkflowOperationPhase;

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

CommandError batch_changed_error(std::string message) {
  return CommandError::make_recoverable("workflow_active_batch_changed", std::move(message));
}

CommandError result_not_committed_error() {
  return CommandError::make_recoverable(
      "workflow_result_not_committed",
      "This pending run has no saved result to recover. No new inspection was started. Check the run history before "
      "starting a new inspection.");
}

CommandError result_missing_error() {
  return CommandError::make_recoverable(
      "workflow_result_missing",
      "The run record exists but its saved result is missing. No new inspection was started; contact support before "
      "continuing.");
}


// What a recover-only request answers when no saved result was found (no physical run).
std::expected<void, CommandError> answer_recover_only(const application::WorkflowRuns& runs, std::string_view id,
                                                      const std::string& recipe_id) {
  if (auto clear = application::check_no_unresolved_run_for_recipe(runs, recipe_id); !clear) return clear;
  auto intent = application::read_workflow_operation_intent(runs, id);
  if (!intent) return std::unexpected(std::move(intent.error()));
  if (!*intent) return std::unexpected(result_not_committed_error());
  switch ((*intent)->phase) {
    case Phase::Started:
    case Phase::CommitPending:
      return std::unexpected(application::outcome_ambiguous_error(id));
    case Phase::CommittedAwaitingCallerAck:
      return std::unexpected(result_missing_error());
    case Phase::Reconciled:
      // The front end drops a reconciled id and acknowledges it; its result is not missing.
      return std::unexpected(application::already_reconciled_error(id));
    case Phase::Reserved:
      break;
  }
  if (auto removed = application::remove_workflow_operation(runs, id); !removed) return removed;
  return std::unexpected(result_not_committed_error());
}

std::optional<std::size_t> find_report_output_step(const std::vector<model::WorkflowStepRunResult>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].step_name == records::kStepGenerateReportOutputs) return i;
  }
  return std::nullopt;
}

asio::awaitable<CommandAnswer> run_workflow(const CommandContext& ctx, model::WorkflowRunRequest request) {
  co_await ctx.acquire_command_lock();
  AppState& state = ctx.state();
  const application::WorkflowRuns runs = workflow_runs_of(state);
  const platform::Clock& clock = state.ports.clock;
  auto canonical = application::canonical_workflow_operation_id(request.operation_id);
  if (!canonical) co_return error_answer(canonical.error());
  const std::string id = *canonical;
  auto fingerprint = records::fingerprint_recipe(request.recipe.draft);
  if (!fingerprint) co_return error_answer(fingerprint.error());
  if (auto pending = recover_pending_workflow_commit(state); !pending) co_return error_answer(pending.error());
  const model::RecipeDocument& recipe = request.recipe;

  // Recovery: a saved or committed-unacknowledged result is answered, nothing physical runs.
  std::optional<std::string> bound;
  std::optional<model::WorkflowRunResult> found;
  {
    std::lock_guard workflow(*state.workflow_lock);
    std::lock_guard batches(state.batch_workspace->mutex);
    auto binding = application::check_batch_recipe_binding(state.batch_workspace->workspace, recipe, *fingerprint);
    if (!binding) co_return error_answer(binding.error());
    bound = *binding;
    WorkspaceBatchLink link(state.batch_workspace->workspace);
    auto saved = application::recover_workflow_run_result(runs, id, recipe, bound, link);
    if (!saved) co_return error_answer(saved.error());
    if (*saved) {
      found = std::move(*saved);
    } else {
      auto committed = application::find_committed_unacknowledged_run(runs, recipe.recipe_id, bound, link);
      if (!committed) co_return error_answer(committed.error());
      found = std::move(*committed);
    }
  }
  if (found) co_return json_answer(records::to_json(*found));
  if (request.recover_only) {
    std::lock_guard workflow(*state.workflow_lock);
    co_return error_answer(answer_recover_only(runs, id, recipe.recipe_id).error());
  }

  // Admission.
  PreviewSource* preview = state.preview.get();
  {
    auto overview = application::build_workflow_overview(recipe, latest_frame_size(*preview), false);
    if (!overview) co_return error_answer(overview.error());
    if (auto can_run = application::check_workflow_setup_can_run(*overview); !can_run) {
      co_return error_answer(can_run.error());
    }
  }
  const std::uint64_t planned_start = clock.wall_clock_ms();
  const std::filesystem::path planned_folder = runs.root / (std::to_string(planned_start) + "_" + id);
  model::WorkflowOperationIntent intent;
  {
    std::lock_guard workflow(*state.workflow_lock);
    auto admitted = application::admit_workflow_run_request(runs, id, recipe, *fingerprint, bound, planned_start,
                                                            planned_folder);
    if (!admitted) co_return error_answer(admitted.error());
    intent = std::move(*admitted);
  }
  auto evidence = capture_frame_evidence(*preview, kRunLabel);
  if (!evidence) co_return error_answer(evidence.error());
  const std::uint64_t generation = evidence->source_generation;
  {
    auto overview = application::build_workflow_overview(recipe, model::Size{evidence->width, evidence->height}, false);
    if (!overview) co_return error_answer(overview.error());
    if (auto can_run = application::check_workflow_setup_can_run(*overview); !can_run) {
      co_return error_answer(can_run.error());
    }
  }
  const std::string command(ctx.command());

  auto reference_unit = ctx.run_work_unit(
      [store = state.reference_library, reference = recipe.draft.inspection.reference, state = preview->state,
       clock = preview->clock, latch = work_unit_name(command, "reference"),
       generation]() -> std::expected<std::optional<std::vector<std::uint8_t>>, CommandError> {
        hold_work_unit_until_source_changes(latch, *state, generation, *clock);
        if (!reference) return std::optional<std::vector<std::uint8_t>>{};
        auto loaded = application::load_reference_asset(*store, *reference);
        if (!loaded) return std::unexpected(std::move(loaded.error()));
        return std::optional<std::vector<std::uint8_t>>(std::move(loaded->rgb));
      },
      "reference");
  auto reference_pixels = co_await std::move(reference_unit);
  if (!reference_pixels) co_return error_answer(reference_pixels.error());

  // The physical execution boundary: the Batch and the frame are still the admitted ones.
  {
    std::lock_guard workflow(*state.workflow_lock);
    {
      std::lock_guard batches(state.batch_workspace->mutex);
      auto current = application::check_batch_recipe_binding(state.batch_workspace->workspace, recipe, *fingerprint);
      if (!current) co_return error_answer(current.error());
      if (*current != bound) {
        co_return error_answer(batch_changed_error(
            "The active Batch or its Recipe binding changed before the Workflow physical execution boundary."));
      }
    }
    if (auto unchanged = check_frame_source_unchanged(*preview, generation); !unchanged) {
      co_return error_answer(unchanged.error());
    }
    if (auto started = application::advance_workflow_operation_phase(runs, intent, Phase::Reserved, Phase::Started);
        !started) {
      co_return error_answer(started.error());
    }
  }

  application::WorkflowRunInput input;
  input.recipe = recipe;
  input.operation_id = id;
  input.run_id = id;
  input.frame_source = evidence->camera_name;
  input.output_folder = intent.output_folder;
  input.result_json_path = (std::filesystem::path(intent.output_folder) / records::kWorkflowRunResultFileName).string();
  input.frame = model::RgbFrame{evidence->width, evidence->height, std::move(evidence->rgb)};
  input.reference_pixels = std::move(*reference_pixels);
  input.active_batch_id = bound;
  input.started_at_ms = intent.started_at_ms;
  { auto released = std::move(evidence->jpeg); }
  auto execution_unit = ctx.run_work_unit(
      [input = std::move(input), state = preview->state, clock = preview->clock,
       latch = work_unit_name(command, "execution"), generation]() mutable {
        log_physical_run(input.operation_id);
        hold_work_unit_until_source_changes(latch, *state, generation, *clock);
        input.finished_at_ms = clock->wall_clock_ms();
        return application::run_recipe_workflow(std::move(input), *clock);
      },
      "execution");
  auto outcome = co_await std::move(execution_unit);
  if (!outcome) co_return error_answer(outcome.error());
  if (auto unchanged = check_frame_source_unchanged(*preview, generation); !unchanged) {
    co_return error_answer(unchanged.error());
  }

  model::WorkflowRunResult result = std::move(outcome->result);
  std::uint64_t finished = clock.wall_clock_ms();
  if (!result.step_results.empty() && result.step_results.back().finished_at_ms) {
    finished = std::max(finished, *result.step_results.back().finished_at_ms);
  }
  result.finished_at_ms = finished;
  const bool report_wanted = outcome->report_scheduled && recipe.draft.report.enabled;
  const model::WorkflowRunResult journal_result = application::describe_interrupted_report_outcome(result, report_wanted);

  // From the journal on, the outcome is durable: a crash is finished by the next guard.
  {
    std::lock_guard workflow(*state.workflow_lock);
    {
      std::lock_guard batches(state.batch_workspace->mutex);
      auto current = application::active_batch_id_for_workflow(state.batch_workspace->workspace);
      if (!current) co_return error_answer(current.error());
      if (*current != bound) {
        co_return error_answer(
            batch_changed_error("The active Batch changed before the completed Workflow outcome could be journaled."));
      }
    }
    if (auto unchanged = check_frame_source_unchanged(*preview, generation); !unchanged) {
      co_return error_answer(unchanged.error());
    }
    if (auto journaled = application::write_workflow_commit_journal(runs, journal_result, intent.output_folder, bound);
        !journaled) {
      co_return error_answer(journaled.error());
    }
    if (auto pending = application::advance_workflow_operation_phase(runs, intent, Phase::Started, Phase::CommitPending);
        !pending) {
      co_return error_answer(pending.error());
    }
  }

  if (report_wanted) {
    const auto began = clock.steady_now();
    WorkflowReportInput report{intent.output_folder,
                               result,
                               std::move(outcome->frame_pixels),
                               outcome->frame_size,
                               std::move(outcome->reference_pixels),
                               recipe.draft.report.include_pdf,
                               recipe.draft.report.include_csv,
                               recipe.draft.report.include_annotated_image,
                               0};
    auto report_unit = ctx.run_work_unit(
        [report = std::move(report), clock = &clock, durable = state.ports.durable]() mutable {
          report.now_ms = clock->wall_clock_ms();
          return write_workflow_report(durable, report);
        },
        "report");
    auto receipt = co_await std::move(report_unit);
    const auto report_step = find_report_output_step(result.step_results);
    if (!receipt) {
      // A stage that did not come to an end leaves the journal for recovery; only the
      // writer's own refusal goes into the result.
      if (receipt.error().code == "workflow_report_task_failed") co_return error_answer(receipt.error());
      result.overall_status = model::WorkflowRunStatus::Error;
      result.error_message = receipt.error().message;
      if (report_step) {
        result.step_results[*report_step].status = model::WorkflowStepStatus::Error;
        result.step_results[*report_step].message = receipt.error().message;
      }
    } else {
      result.report_artifacts = std::move(*receipt);
    }
    if (report_step) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.steady_now() - began);
      result.step_results[*report_step].duration_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, elapsed.count()));
    }
  }
  result.finished_at_ms = clock.wall_clock_ms();

  auto commit_unit = ctx.run_work_unit(
      [runs, result, folder = intent.output_folder, bound, workflow_lock = state.workflow_lock,
       workspace = state.batch_workspace]() -> std::expected<void, CommandError> {
        std::lock_guard workflow(*workflow_lock);
        std::lock_guard batches(workspace->mutex);
        auto current = application::active_batch_id_for_workflow(workspace->workspace);
        if (!current) return std::unexpected(std::move(current.error()));
        if (*current != bound) {
          return std::unexpected(
              batch_changed_error("The active Batch changed before the Workflow result could be committed."));
        }
        WorkspaceBatchLink link(workspace->workspace);
        application::RunFolderResultManifest manifest(runs.ports);
        return application::commit_workflow_result(runs, result, folder, bound, link, manifest);
      },
      "result");
  auto committed = co_await std::move(commit_unit);
  if (!committed) co_return error_answer(committed.error());
  co_return json_answer(records::to_json(result));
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
  if (auto opened = open_in_explorer(*folder); !opened) co_return error_answer(opened.error());
  co_return json_answer("null");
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
