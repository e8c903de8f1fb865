// The run's checks come in a fixed order: the operation id and the recipe's fingerprint, the
// pending commit, recovery, the Batch's frame source, the setup (against the latest frame, then
// the run's own), the Batch and the frame before the intent leaves "reserved", the frame after the runner, the
// Batch and the frame again before the journal, and the Batch once more at the commit.
#include "application/workflow_operations/run_workflow_operation.hpp"

#include <algorithm>
#include <chrono>
#include <type_traits>

#include "application/references/load_reference_asset.hpp"
#include "application/reports/write_workflow_report.hpp"
#include "application/workflow/build_workflow_overview.hpp"
#include "application/workflow/check_workflow_setup_can_run.hpp"
#include "application/workflow/run_recipe_workflow.hpp"
#include "application/workflow_operations/acknowledgement.hpp"
#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_folder_result_manifest.hpp"
#include "records/recipe_fingerprint.hpp"
#include "records/workflow.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::application {
namespace {

using Phase = model::WorkflowOperationPhase;
using ReferencePixels = std::optional<std::vector<std::uint8_t>>;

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
CommandError answer_recover_only(const WorkflowRuns& runs, std::string_view id, const std::string& recipe_id) {
  // An error from this recipe-wide check is answered before the operation's own intent is read, so
  // in that case even a reserved intent stays on disk.
  if (auto clear = check_no_unresolved_run_for_recipe(runs, recipe_id); !clear) return std::move(clear.error());
  auto intent = read_workflow_operation_intent(runs, id);
  if (!intent) return std::move(intent.error());
  if (!*intent) return result_not_committed_error();
  switch ((*intent)->phase) {
    // Started is stored before the runner is launched, so reading it back cannot tell whether the
    // physical run took place. Neither "not run" nor "result lost" may be claimed for these two
    // phases.
    case Phase::Started:
    case Phase::CommitPending:
      return outcome_ambiguous_error(id);
    // The caller has already searched for a saved result and found none, so a phase that promises
    // one can only mean the result is gone.
    case Phase::CommittedAwaitingCallerAck:
      return result_missing_error();
    case Phase::Reconciled:
      // The front end drops a reconciled id and acknowledges it; its result is not missing.
      return already_reconciled_error(id);
    // A run leaves this phase before its runner starts, so a reserved intent proves that nothing
    // physical ran. That makes it the one phase whose intent may be removed here; the caller holds
    // the workflow lock across the read and the removal.
    case Phase::Reserved:
      break;
  }
  if (auto removed = remove_workflow_operation(runs, id); !removed) return std::move(removed.error());
  return result_not_committed_error();
}

// Gives the index of the first match, so the caller can update that step in place, and none when
// the run has no report step.
std::optional<std::size_t> find_report_output_step(const std::vector<model::WorkflowStepRunResult>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].step_name == records::kStepGenerateReportOutputs) return i;
  }
  return std::nullopt;
}

// Called twice per run: with the latest frame's size before anything is written, where none means
// no frame has arrived yet, and with the captured frame's size afterwards.
std::expected<void, CommandError> check_setup_can_run(const model::RecipeDocument& recipe,
                                                      const std::optional<model::Size>& frame_size) {
  auto overview = build_workflow_overview(recipe, frame_size, false);
  if (!overview) return std::unexpected(std::move(overview.error()));
  return check_workflow_setup_can_run(*overview);
}

// One stage on the host's pool: the stage's own answer, or the host's failure of a stage that
// did not come to an end.
template <class Work, class Result = std::invoke_result_t<Work&>>
Result run_stage(WorkflowRunHost& host, std::string_view stage, Work work) {
  // The stage's work returns nothing to the host, so its answer is carried out through this
  // optional. It is read only after the host reports success, which therefore has to mean that the
  // work was called; Result must also be constructible from an unexpected CommandError.
  std::optional<Result> result;
  if (auto ran = host.run_stage(stage, [&] { result.emplace(work()); }); !ran) return std::unexpected(ran.error());
  return std::move(*result);
}

}  // namespace

std::expected<model::WorkflowRunResult, CommandError> run_workflow_operation(const model::WorkflowRunRequest& request,
                                                                           const WorkflowRunStores& stores,
                                                                           WorkflowRunHost& host) {
  const WorkflowRuns& runs = stores.runs;
  const platform::Clock& clock = runs.clock;
  auto canonical = canonical_workflow_operation_id(request.operation_id);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  // Every later lookup, the folder name and the run id use this canonical form; the spelling in
  // the request is not used again.
  const std::string id = *canonical;
  auto fingerprint = records::fingerprint_recipe(request.recipe.draft);
  if (!fingerprint) return std::unexpected(std::move(fingerprint.error()));
  // Comes before the lookups below, so they see the state a finished commit leaves behind, and
  // before this function takes either lock.
  if (auto pending = host.finish_pending_commit(); !pending) return std::unexpected(std::move(pending.error()));
  const model::RecipeDocument& recipe = request.recipe;

  // Recovery: a saved or committed-unacknowledged result is answered, nothing physical runs.
  std::optional<std::string> bound;
  {
    // Both locks stay held through the binding check and the two lookups, because the batch link
    // may be asked only under the batches mutex. They are released before admission, so the Batch
    // can change afterwards; `bound` is the snapshot later checks compare with.
    std::lock_guard workflow(stores.workflow_lock);
    std::lock_guard batches(stores.batches.mutex);
    auto binding = check_batch_recipe_binding(stores.batches.workspace, recipe, *fingerprint);
    if (!binding) return std::unexpected(std::move(binding.error()));
    bound = *binding;
    auto saved = recover_workflow_run_result(runs, id, recipe, bound, stores.batch_link);
    if (!saved) return std::unexpected(std::move(saved.error()));
    if (*saved) return std::move(**saved);
    // This lookup goes by recipe and Batch, not by operation id, so a request with a fresh id can
    // be answered with the result of an earlier run that was never acknowledged. It comes second
    // so that the operation's own result wins.
    auto committed = find_committed_unacknowledged_run(runs, recipe.recipe_id, bound, stores.batch_link);
    if (!committed) return std::unexpected(std::move(committed.error()));
    if (*committed) return std::move(**committed);
  }
  // A recover-only request always ends here with an error, since any result would have been
  // returned above. The workflow lock is taken again because the answer may remove an intent.
  if (request.recover_only) {
    std::lock_guard workflow(stores.workflow_lock);
    return std::unexpected(answer_recover_only(runs, id, recipe.recipe_id));
  }
  // Before anything of this run is written; checked again, on the frame taken, at the
  // physical execution boundary.
  if (bound) {
    const std::string source = host.current_frame_source();
    std::lock_guard batches(stores.batches.mutex);
    if (auto kept = check_batch_frame_source(stores.batches.workspace, source); !kept) {
      return std::unexpected(std::move(kept.error()));
    }
  }

  // Admission.
  if (auto can_run = check_setup_can_run(recipe, host.latest_frame_size()); !can_run) {
    return std::unexpected(std::move(can_run.error()));
  }
  const std::uint64_t planned_start = clock.wall_clock_ms();
  // With a start of 1700000000000 and the id "abc" the folder is "1700000000000_abc" under the
  // root. Both values are only proposals to admission: from here on the run uses the start and
  // folder of the intent that admission returns.
  const std::filesystem::path planned_folder = runs.root / (std::to_string(planned_start) + "_" + id);
  model::WorkflowOperationIntent intent;
  {
    std::lock_guard workflow(stores.workflow_lock);
    auto admitted = admit_workflow_run_request(runs, id, recipe, *fingerprint, bound, planned_start, planned_folder);
    if (!admitted) return std::unexpected(std::move(admitted.error()));
    intent = std::move(*admitted);
  }
  // The intent is already stored at this point. A failure from here to the execution boundary
  // leaves it in the reserved phase, which a recover-only request can still clear.
  auto evidence = host.capture_frame_evidence();
  if (!evidence) return std::unexpected(std::move(evidence.error()));
  // This number ties the whole run to one frame source: it is compared at the execution boundary,
  // after the runner and just before the journal.
  const std::uint64_t generation = evidence->source_generation;
  // The captured frame may differ in size from the latest one seen at admission. If that was
  // 1920x1080 and the capture is 1280x720, the setup has to fit 1280x720.
  if (auto can_run = check_setup_can_run(recipe, model::Size{evidence->width, evidence->height}); !can_run) {
    return std::unexpected(std::move(can_run.error()));
  }

  auto reference_pixels =
      run_stage(host, "reference", [&]() -> std::expected<ReferencePixels, CommandError> {
        host.hold_stage("reference", generation);
        const auto& reference = recipe.draft.inspection.reference;
        // A recipe without a reference is a success with empty pixels, kept apart from a reference
        // that fails to load, which ends the run.
        if (!reference) return ReferencePixels{};
        auto loaded = load_reference_asset(stores.references, *reference);
        if (!loaded) return std::unexpected(std::move(loaded.error()));
        return ReferencePixels(std::move(loaded->rgb));
      });
  if (!reference_pixels) return std::unexpected(std::move(reference_pixels.error()));

  // The physical execution boundary: the Batch and the frame are still the admitted ones.
  {
    // The workflow lock covers the Batch check, the frame check and the phase change together, so
    // no other holder of that lock can act between the checks and the stored start.
    std::lock_guard workflow(stores.workflow_lock);
    {
      std::lock_guard batches(stores.batches.mutex);
      auto current = check_batch_recipe_binding(stores.batches.workspace, recipe, *fingerprint);
      if (!current) return std::unexpected(std::move(current.error()));
      // Compares optionals, so a Batch that became active after an unbound start (none, then "b1")
      // counts as a change just as a switch from "b1" to "b2" does.
      if (*current != bound) {
        return std::unexpected(batch_changed_error(
            "The active Batch or its Recipe binding changed before the Workflow physical execution boundary."));
      }
      if (auto kept = check_batch_frame_source(stores.batches.workspace, evidence->camera_name); !kept) {
        return std::unexpected(std::move(kept.error()));
      }
    }
    if (auto unchanged = host.check_frame_source_unchanged(generation); !unchanged) {
      return std::unexpected(std::move(unchanged.error()));
    }
    // Must be stored before the runner starts; otherwise a crash during the run would leave a
    // reserved intent that looks as if nothing had run. The local `intent` keeps its old phase,
    // which does no harm because later calls name the phase they come from.
    if (auto started = advance_workflow_operation_phase(runs, intent, Phase::Reserved, Phase::Started); !started) {
      return std::unexpected(std::move(started.error()));
    }
  }

  WorkflowRunInput input;
  input.recipe = recipe;
  input.operation_id = id;
  input.run_id = id;
  input.frame_source = evidence->camera_name;
  input.output_folder = intent.output_folder;
  input.result_json_path = (std::filesystem::path(intent.output_folder) / records::kWorkflowRunResultFileName).string();
  // The pixels are moved, not copied, so `evidence->rgb` must not be read after this.
  input.frame = model::RgbFrame{evidence->width, evidence->height, std::move(evidence->rgb)};
  input.reference_pixels = std::move(*reference_pixels);
  input.active_batch_id = bound;
  input.started_at_ms = intent.started_at_ms;
  { auto released = std::move(evidence->jpeg); }
  auto outcome = run_stage(host, "execution", [&] {
    // The operation id is read here, before `input` is moved into the runner below; nothing may
    // use `input` after that move.
    host.physical_run_starting(input.operation_id);
    host.hold_stage("execution", generation);
    input.finished_at_ms = clock.wall_clock_ms();
    return run_recipe_workflow(std::move(input), clock);
  });
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  // A source that changed during the run discards the outcome. Nothing has been journaled yet, so
  // the intent stays in the started phase and the operation counts as unresolved.
  if (auto unchanged = host.check_frame_source_unchanged(generation); !unchanged) {
    return std::unexpected(std::move(unchanged.error()));
  }

  model::WorkflowRunResult result = std::move(outcome->result);
  std::uint64_t finished = clock.wall_clock_ms();
  if (!result.step_results.empty() && result.step_results.back().finished_at_ms) {
    // Keeps the run from ending before its last step: with the clock at 5000 and the last step
    // finished at 5007, the run finishes at 5007.
    finished = std::max(finished, *result.step_results.back().finished_at_ms);
  }
  result.finished_at_ms = finished;
  const bool report_wanted = outcome->report_scheduled && recipe.draft.report.enabled;
  // The journal is written before the report stage and so cannot hold a receipt. It gets its own
  // version of the result, while `result` goes on to collect the real report outcome.
  const model::WorkflowRunResult journal_result = describe_interrupted_report_outcome(result, report_wanted);

  // From the journal on, the outcome is durable: a crash is finished by the next guard.
  {
    std::lock_guard workflow(stores.workflow_lock);
    {
      std::lock_guard batches(stores.batches.mutex);
      auto current = active_batch_id_for_workflow(stores.batches.workspace);
      if (!current) return std::unexpected(std::move(current.error()));
      if (*current != bound) {
        return std::unexpected(
            batch_changed_error("The active Batch changed before the completed Workflow outcome could be journaled."));
      }
    }
    if (auto unchanged = host.check_frame_source_unchanged(generation); !unchanged) {
      return std::unexpected(std::move(unchanged.error()));
    }
    // The journal goes first, so a commit-pending phase implies that a journal was written. A
    // crash between the two writes leaves a journal beside a started intent, a phase that marking
    // as committed also accepts.
    if (auto journaled = write_workflow_commit_journal(runs, journal_result, intent.output_folder, bound); !journaled) {
      return std::unexpected(std::move(journaled.error()));
    }
    if (auto pending = advance_workflow_operation_phase(runs, intent, Phase::Started, Phase::CommitPending); !pending) {
      return std::unexpected(std::move(pending.error()));
    }
  }

  if (report_wanted) {
    const auto began = clock.steady_now();
    const auto& definition = recipe.draft.report;
    std::optional<std::span<const std::uint8_t>> reference;
    // The span borrows the pixels inside `outcome`, which therefore has to outlive the report
    // stage. Only its `result` member has been moved out so far.
    if (outcome->reference_pixels) reference = std::span<const std::uint8_t>(*outcome->reference_pixels);
    std::optional<std::expected<model::ReportArtifactReceipt, CommandError>> receipt;
    const auto write_report = [&] {
      receipt.emplace(write_workflow_report(
          runs.ports, intent.output_folder, result,
          {outcome->frame_pixels, outcome->frame_size.width, outcome->frame_size.height, reference},
          {definition.include_pdf, definition.include_csv, definition.include_annotated_image}, clock.wall_clock_ms()));
    };
    // A stage that did not come to an end leaves the journal for recovery; only the writer's
    // own refusal goes into the result.
    if (auto ran = host.run_stage("report", write_report); !ran) return std::unexpected(std::move(ran.error()));
    const auto report_step = find_report_output_step(result.step_results);
    // A refused report does not end the command: the run is marked as an error with the writer's
    // message, keeps its other step results and is still committed.
    if (!*receipt) {
      result.overall_status = model::WorkflowRunStatus::Error;
      result.error_message = receipt->error().message;
      if (report_step) {
        result.step_results[*report_step].status = model::WorkflowStepStatus::Error;
        result.step_results[*report_step].message = receipt->error().message;
      }
    } else {
      result.report_artifacts = std::move(**receipt);
    }
    if (report_step) {
      // Measured on the steady clock for refused reports too, and cut to whole milliseconds, so
      // 1.9 ms is recorded as 1.
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.steady_now() - began);
      result.step_results[*report_step].duration_ms =
          static_cast<std::uint64_t>(std::max<std::int64_t>(0, elapsed.count()));
    }
  }
  // Stamped again so that the committed result includes the report time; the journal keeps the
  // earlier stamp.
  result.finished_at_ms = clock.wall_clock_ms();

  auto committed = run_stage(host, "result", [&]() -> std::expected<void, CommandError> {
    std::lock_guard workflow(stores.workflow_lock);
    std::lock_guard batches(stores.batches.mutex);
    auto current = active_batch_id_for_workflow(stores.batches.workspace);
    if (!current) return std::unexpected(std::move(current.error()));
    // Only the Batch is checked here. The frame source no longer matters once the outcome is
    // journaled. A refusal at this point leaves the journal in place.
    if (*current != bound) {
      return std::unexpected(batch_changed_error("The active Batch changed before the Workflow result could be committed."));
    }
    RunFolderResultManifest manifest(runs.ports);
    return commit_workflow_result(runs, result, intent.output_folder, bound, stores.batch_link, manifest);
  });
  if (!committed) return std::unexpected(std::move(committed.error()));
  return result;
}

}  // namespace kestrum::application
