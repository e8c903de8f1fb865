// The workflow runner (see run_recipe_workflow.hpp). The overall status starts at the
// validation severity and then only moves towards error; an inspection decision other than ok
// sets it to failed.
#include "application/workflow/run_recipe_workflow.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "application/workflow/build_workflow_overview.hpp"
#include "application/workflow/check_workflow_setup_can_run.hpp"
#include "application/workflow/push_workflow_step.hpp"
#include "application/workflow/recipe_setup_facts.hpp"
#include "application/workflow/run_workflow_inspection.hpp"
#include "domain/auto_measurement/runner.hpp"
#include "domain/library/derive_recipe_automation_role.hpp"
#include "records/enum_texts.hpp"
#include "records/recipe_fingerprint.hpp"

namespace kestrum::application {
namespace {

using model::WorkflowRunStatus;
using model::WorkflowStepStatus;
using Instant = std::chrono::steady_clock::time_point;

constexpr std::string_view kValidateRecipeStep = "Validate Recipe";
constexpr std::string_view kBuildExecutionPreviewStep = "Build Execution Preview";
constexpr std::string_view kCaptureCurrentFrameStep = "Capture Current Frame";
constexpr std::string_view kInspectCompareStep = "Inspect / Compare";
constexpr std::string_view kAutoMeasurementBranchStep = "Auto Measurement Branch";
// The measure step can leave up to two entries under different names: one for stored manual
// definitions and one for the automatic tools. The plain measurement name below is used when the
// recipe offers neither.
constexpr std::string_view kManualMeasurementBranchStep = "Manual Measurement Branch";
constexpr std::string_view kMeasurementBranchStep = "Measurement Branch";
constexpr std::string_view kSaveWorkflowResultStep = "Save Workflow Result";

constexpr std::string_view kReferenceUnavailable =
    "The saved Recipe reference image is unavailable.";
constexpr std::string_view kMiddleDot = " \u00b7 ";

// Whole milliseconds, rounded down: 1.9 ms gives 1. A negative difference becomes 0, because the
// cast to unsigned would turn it into a huge duration.
std::uint64_t elapsed_ms(const platform::Clock& clock, Instant since) {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.steady_now() - since).count();
  return elapsed <= 0 ? 0 : static_cast<std::uint64_t>(elapsed);
}

// Worst first: error, failed, warning, passed.
int severity_rank(WorkflowRunStatus status) {
  // Values not named here share rank 0 with passed, so they can never make an overall status
  // worse.
  switch (status) {
    case WorkflowRunStatus::Error:
      return 3;
    case WorkflowRunStatus::Failed:
      return 2;
    case WorkflowRunStatus::Warning:
      return 1;
    default:
      return 0;
  }
}

// The two enumerations share their values; a step's outcome is a run's status of the same text.
WorkflowRunStatus as_run_status(WorkflowStepStatus status) {
  // The cast goes by number, not by name. A value added to or moved in only one of the two
  // enumerations would silently change the outcome worse_of picks.
  return static_cast<WorkflowRunStatus>(status);
}

// Only a strictly worse step changes the status: failed stays failed after a warning step, but
// becomes error after an error step.
WorkflowRunStatus worse_of(WorkflowRunStatus overall, WorkflowStepStatus step) {
  const WorkflowRunStatus candidate = as_run_status(step);
  return severity_rank(candidate) > severity_rank(overall) ? candidate : overall;
}

WorkflowStepStatus auto_branch_status(const model::AutoMeasurementBatchResult& batch) {
  using enum model::AutoMeasurementResultStatus;
  const auto any = [&](std::initializer_list<model::AutoMeasurementResultStatus> statuses) {
    return std::ranges::any_of(batch.results, [&](const model::AutoMeasurementToolResult& result) {
      return std::ranges::find(statuses, result.status) != statuses.end();
    });
  };
  // The tests run from worst to mildest and the first match wins, so a batch with one Ng and one
  // Error result is an error, wherever they stand in the list.
  if (any({Error})) return WorkflowStepStatus::Error;
  if (any({Ng})) return WorkflowStepStatus::Failed;
  // A batch without results is a warning too: nothing was judged, so it may not count as passed.
  if (any({NotRun, NotSupported, Warning, NotEvaluated}) || batch.results.empty())
    return WorkflowStepStatus::Warning;
  return WorkflowStepStatus::Passed;
}

std::string text_of(bool value) {
  return value ? "true" : "false";
}

std::string auto_branch_message(const model::AutoMeasurementBatchResult& batch) {
  const std::string dot(kMiddleDot);
  return std::to_string(batch.tool_count) + " enabled tools" + dot +
         std::to_string(batch.measured_count) + " measured" + dot + std::to_string(batch.ok_count) +
         " OK" + dot + std::to_string(batch.ng_count) + " NG" + dot +
         std::to_string(batch.warning_count) + " warning" + dot +
         std::to_string(batch.error_count) + " error.";
}

// One detail line for each result, in the order of the batch, so a reader can trace the summary
// counts back to single tools.
std::vector<std::string> auto_branch_lines(const model::AutoMeasurementBatchResult& batch) {
  std::vector<std::string> lines;
  lines.reserve(batch.results.size());
  for (const model::AutoMeasurementToolResult& result : batch.results) {
    lines.push_back(result.tool_name + ": " + std::string(records::display_name(result.status)) +
                    std::string(kMiddleDot) + result.message);
  }
  return lines;
}

// Only a recipe whose inspection can run is told that the inspection is not affected; the
// other recipes that get this far (a warning lets them through) measure nothing at all.
std::string measurement_branch_message(const model::RecipeDocument& recipe) {
  const model::RecipeAutomationRole role = domain::derive_recipe_automation_role(recipe);
  if (role == model::RecipeAutomationRole::InspectionAutomation ||
      role == model::RecipeAutomationRole::MixedAutomation) {
    return "No enabled Auto Measurement tool is available; the inspection branch is not affected.";
  }
  return "No enabled Auto Measurement tool is available.";
}

}  // namespace

std::expected<WorkflowRunOutcome, model::CommandError> run_recipe_workflow(
    WorkflowRunInput input, const platform::Clock& clock) {
  // Read before the overview is built, so the duration of the validation step also covers the
  // preview, the admission test and the fingerprint. The preview comes from the same call, which
  // is why its own step stays untimed.
  const Instant t0 = clock.steady_now();
  const model::RecipeDraft& draft = input.recipe.draft;
  const std::uint64_t started = input.started_at_ms;

  // One call yields both the validation and the preview. This and the two checks after it return
  // before any step is recorded, so a refusal here leaves nothing half done.
  auto overview = build_workflow_overview(
      input.recipe, model::Size{input.frame.width, input.frame.height}, false);
  if (!overview) return std::unexpected(std::move(overview.error()));
  if (auto admitted = check_workflow_setup_can_run(*overview); !admitted)
    return std::unexpected(admitted.error());
  // Computed before the branches run, so a recipe that cannot be fingerprinted is refused before
  // any engine work is spent on it.
  auto fingerprint = records::fingerprint_recipe(draft);
  if (!fingerprint) return std::unexpected(std::move(fingerprint.error()));

  model::WorkflowRunResult result;
  // An alias into result: each push below lands in the result directly, so result must not be
  // moved away before the last push.
  std::vector<model::WorkflowStepRunResult>& steps = result.step_results;
  // The admission test let no failed validation through: passed or warning is left.
  const bool validation_warns =
      overview->validation.severity == model::RecipeValidationSeverity::Warning;
  WorkflowRunStatus overall =
      validation_warns ? WorkflowRunStatus::Warning : WorkflowRunStatus::Passed;
  // The right side of an assignment is evaluated first, so the duration is read before the step is
  // appended and covers the work done up to here, not the push. The other timed steps below rely
  // on the same order.
  push_workflow_step(steps, kValidateRecipeStep,
                     validation_warns ? WorkflowStepStatus::Warning : WorkflowStepStatus::Passed,
                     std::string(records::display_name(overview->validation.severity)),
                     overview->validation.summary_lines, started)
      .duration_ms = elapsed_ms(clock, t0);

  // Anything other than ready or warning counts as failed. The status goes into the preview's own
  // step only and does not touch the overall status.
  const auto preview_status = [&] {
    switch (overview->preview.severity) {
      case model::RecipeExecutionPreviewSeverity::Ready:
        return WorkflowStepStatus::Passed;
      case model::RecipeExecutionPreviewSeverity::Warning:
        return WorkflowStepStatus::Warning;
      default:
        return WorkflowStepStatus::Failed;
    }
  }();
  push_workflow_step(steps, kBuildExecutionPreviewStep, preview_status,
                     std::string(records::display_name(overview->preview.severity)),
                     overview->preview.summary_lines, started);

  // The runner owns the input, so the frame's buffer itself is handed on to the report stage
  // once the engine is done with it; no second copy of the frame is made.
  const Instant capture_start = clock.steady_now();
  // Nothing is captured here, as the frame came in with the input. The duration is merely the gap
  // between two readings of the clock, so it is normally 0.
  push_workflow_step(
      steps, kCaptureCurrentFrameStep, WorkflowStepStatus::Passed,
      "Using current frame: " + size_text({input.frame.width, input.frame.height}) + ".",
      {"Frame source: " + input.frame_source}, started)
      .duration_ms = elapsed_ms(clock, capture_start);

  // Set only when the inspection could not be carried out. A completed inspection with a bad
  // decision leaves it false, so the measurement branch still runs after it.
  bool inspection_failed = false;
  if (schedules(draft, model::WorkflowStepType::Inspect)) {
    const Instant inspection_start = clock.steady_now();
    // Only the failure's message is recorded, so a missing reference needs no code of its own.
    std::optional<model::ReferenceInspectionResult> inspection;
    // Starts with the text for a missing reference and is replaced only when the inspection ran
    // and returned an error, so one error path below serves both cases.
    std::string failure(kReferenceUnavailable);
    if (input.reference_pixels) {
      auto ran = run_workflow_inspection(input.recipe, input.frame, *input.reference_pixels);
      if (ran) {
        inspection = std::move(*ran);
      } else {
        failure = std::move(ran.error().message);
      }
    }
    if (inspection) {
      const bool ok = inspection->decision == model::ReferenceInspectionDecision::Ok;
      push_workflow_step(steps, kInspectCompareStep,
                         ok ? WorkflowStepStatus::Passed : WorkflowStepStatus::Failed,
                         inspection->message,
                         {"Decision: " + std::string(records::display_name(inspection->decision)),
                          "ROI count: " + std::to_string(inspection->roi_count),
                          "NG count: " + std::to_string(inspection->ng_count),
                          "Failed count: " + std::to_string(inspection->failed_count)},
                         started)
          .duration_ms = elapsed_ms(clock, inspection_start);
      // A plain assignment is enough: the status is still passed or warning at this point, so
      // failed can only make it worse.
      if (!ok) overall = WorkflowRunStatus::Failed;
      // Moved only after the step above has read the message, the decision and the counts from it.
      result.inspection_result = std::move(*inspection);
    } else {
      inspection_failed = true;
      // Copied here because the next statement moves the text into the step; the other way round,
      // the result would get a moved-from string.
      result.error_message = failure;
      push_workflow_step(steps, kInspectCompareStep, WorkflowStepStatus::Error, std::move(failure), {}, started)
          .duration_ms = elapsed_ms(clock, inspection_start);
      // Error is the highest rank, and the measurement branch is skipped after it, so nothing
      // below can lower or replace it.
      overall = WorkflowRunStatus::Error;
    }
  }

  if (schedules(draft, model::WorkflowStepType::Measure)) {
    // The whole branch is skipped with a single step: no manual entry is added and
    // auto_measurement_result is not assigned.
    if (inspection_failed) {
      push_workflow_step(steps, kAutoMeasurementBranchStep, WorkflowStepStatus::Skipped,
                         "Skipped because inspection execution failed.", {}, started);
    } else {
      std::vector<model::AutoMeasurementTool> tools;
      // Copies the enabled tools and leaves the draft as it was, because the recipe is still read
      // further down. Disabled tools therefore appear in neither the counts nor the detail lines.
      for (const model::AutoMeasurementTool& tool : draft.auto_measurement.tools) {
        if (tool.enabled) tools.push_back(tool);
      }
      const std::size_t manual_count = draft.manual_measurement.measurements.size();
      // Recorded whether or not automatic tools follow. A skipped step is not fed to worse_of, so
      // stored manual definitions alone do not turn a passed run into a warning.
      if (manual_count > 0) {
        push_workflow_step(
            steps, kManualMeasurementBranchStep, WorkflowStepStatus::Skipped,
            "Manual Measurement definitions require operator pointer input and are not replayed by "
            "Run Workflow.",
            {"Stored manual definitions: " + std::to_string(manual_count)}, started);
      }
      if (!tools.empty()) {
        const Instant tools_start = clock.steady_now();
        // The batch id is derived from the run's: run id "r7" gives "r7-auto". It has to be built
        // before run_id is moved into the result below.
        model::AutoMeasurementRunRequest request{input.run_id + "-auto", started, std::move(tools),
                                                 draft.manual_measurement.calibration};
        auto batch = domain::auto_measurement::run_enabled_auto_tools(
            input.frame.bytes, input.frame.width, input.frame.height, std::move(request));
        // An engine error drops everything recorded so far, a finished inspection included, and
        // the caller gets only the error. Bad results of single tools do not come this way; they
        // stay in the batch and set its status.
        if (!batch) return std::unexpected(std::move(batch.error()));
        const WorkflowStepStatus status = auto_branch_status(*batch);
        // Combined, not assigned, so a failed inspection is not hidden by tools that passed:
        // failed with passed stays failed.
        overall = worse_of(overall, status);
        push_workflow_step(steps, kAutoMeasurementBranchStep, status, auto_branch_message(*batch),
                           auto_branch_lines(*batch), started)
            .duration_ms = elapsed_ms(clock, tools_start);
        result.auto_measurement_result = std::move(*batch);
      } else if (manual_count == 0) {
        // Reached only with neither enabled tools nor manual definitions. With manual definitions
        // alone, their own skipped step above already accounts for the branch.
        push_workflow_step(steps, kMeasurementBranchStep, WorkflowStepStatus::Skipped,
                           measurement_branch_message(input.recipe), {}, started);
      }
    }
  }

  const bool report_scheduled = schedules(draft, model::WorkflowStepType::Report);
  if (report_scheduled) {
    const model::ReportDefinition& report = draft.report;
    if (report.enabled) {
      const std::string dot(kMiddleDot);
      // Nothing is generated at this point; the step lists what the recipe asks for, for example
      // "PDF: true · CSV: false · annotated image: true.". Its name is the shared constant from
      // the header, by which the run command finds it again, so do not put a literal here.
      push_workflow_step(steps, kGenerateReportOutputsStep, WorkflowStepStatus::Passed,
                         "PDF: " + text_of(report.include_pdf) + dot +
                             "CSV: " + text_of(report.include_csv) + dot +
                             "annotated image: " + text_of(report.include_annotated_image) + ".",
                         {}, started);
    } else {
      push_workflow_step(steps, kGenerateReportOutputsStep, WorkflowStepStatus::Skipped,
                         "Report output is disabled in this recipe.", {}, started);
    }
  }

  // The result carries its own save step, so the step has to be added before the result is
  // written, and the runner itself writes nothing. The path is read here, before it is moved into
  // the result below.
  push_workflow_step(steps, kSaveWorkflowResultStep, WorkflowStepStatus::Passed,
                     "Saved to " + input.result_json_path, {}, started);

  result.schema_version = model::kWorkflowResultSchemaVersion;
  // From here on the input is emptied piece by piece. Its recipe is copied from, not moved,
  // because draft refers into it and is read until the outcome is filled.
  result.operation_id = std::move(input.operation_id);
  result.run_id = std::move(input.run_id);
  result.started_at_ms = started;
  result.finished_at_ms = input.finished_at_ms;
  result.recipe_id = input.recipe.recipe_id;
  result.recipe_revision = input.recipe.revision;
  result.recipe_name = draft.name;
  result.recipe_mode = draft.mode;
  result.configuration_fingerprint = std::move(*fingerprint);
  // Set whether or not an active batch id came in, so it does not by itself say that the run
  // belongs to a batch.
  result.batch_binding_known = true;
  result.active_batch_id = std::move(input.active_batch_id);
  // Without a reference the hash is not assigned.
  if (draft.inspection.reference)
    result.reference_content_sha256 = draft.inspection.reference->raw_image_sha256;
  result.overall_status = overall;
  result.frame_source = std::move(input.frame_source);
  result.output_folder = std::move(input.output_folder);
  result.result_json_path = std::move(input.result_json_path);
  // The steps took copies of the summary lines earlier, so the validation and the preview can now
  // be moved out whole.
  result.validation_result = std::move(overview->validation);
  result.execution_preview = std::move(overview->preview);

  WorkflowRunOutcome outcome;
  // Ends the use of steps, which referred into result; a push after this line would go to a
  // moved-from list.
  outcome.result = std::move(result);
  outcome.frame_size = model::Size{input.frame.width, input.frame.height};
  // Must come after both engines, which read these bytes in place. Width and height are plain
  // numbers and are not affected by the move.
  outcome.frame_pixels = std::move(input.frame.bytes);
  outcome.reference_pixels = std::move(input.reference_pixels);
  outcome.report = draft.report;
  outcome.report_scheduled = report_scheduled;
  return outcome;
}

}  // namespace kestrum::application
