// The execution preview (see build_recipe_execution_preview.hpp). Each step takes the setup
// findings of its categories; findings of the general category belong to no step and act
// only through the setup's own severity.
#include "application/workflow/build_recipe_execution_preview.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "application/workflow/check_recipe_setup.hpp"
#include "application/workflow/describe_auto_tool_setup.hpp"
#include "application/workflow/recipe_setup_facts.hpp"
#include "domain/text/format_number.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::application {
namespace {

using model::RecipeExecutionPreviewSeverity;
using model::RecipeValidationCategory;
using model::RecipeValidationSeverity;
using model::WorkflowStepType;

// Turns a recipe draft and its setup check into a preview with one step per workflow entry.
// build_step takes the entry's title and finding categories from step_kind and its detail lines
// from step_lines, then appends the matching findings and lets the worst of them decide the step's
// severity. The public builder combines the step severities with the setup's own, picks the next
// action and flattens everything into summary lines. The steps must be complete before the summary
// is built, because it copies their text.
struct StepKind {
  std::string_view title;
  // A step with a single category leaves the second slot empty; an empty optional is unequal to
  // every real category, so that slot matches no finding.
  std::array<std::optional<RecipeValidationCategory>, 2> categories;
};

// Measure owns two categories, so a calibration finding weighs on the measurement step. A value
// outside the listed ones gives a blank title and no categories, so its step would pick up no
// findings.
StepKind step_kind(WorkflowStepType type) {
  switch (type) {
    case WorkflowStepType::Capture:
      return {"Capture current frame", {RecipeValidationCategory::Capture}};
    case WorkflowStepType::Inspect:
      return {"Inspect / compare", {RecipeValidationCategory::Inspection}};
    case WorkflowStepType::Measure:
      return {"Run measurements",
              {RecipeValidationCategory::Measurement, RecipeValidationCategory::Calibration}};
    case WorkflowStepType::Report:
      return {"Save report outputs", {RecipeValidationCategory::Report}};
  }
  return {};
}

std::string_view status_text(RecipeExecutionPreviewSeverity severity) {
  return records::display_name(severity);
}

std::vector<std::string> capture_lines(const model::RecipeDraft& draft,
                                       const std::optional<model::Size>& current) {
  return {"Recipe capture size: " + size_text(draft.capture.frame_size),
          current_frame_size_line(current),
          "Requested resolution: " + requested_resolution_text(draft.capture)};
}

std::vector<std::string> inspect_lines(const model::RecipeDraft& draft) {
  const model::InspectionDefinition& inspection = draft.inspection;
  return {"ROI definitions: " + std::to_string(inspection.rois.size()),
          "Reference: " + reference_assets_text(inspection),
          "Difference: limit " +
              domain::format_fixed(inspection.comparison.difference_threshold_percent, 3) +
              "% | pixel threshold " +
              std::to_string(effective_pixel_threshold(inspection.comparison)) +
              " | noise reduction " +
              std::string(on_off(inspection.comparison.noise_reduction_enabled)),
          "Alignment: " + alignment_text(inspection.alignment)};
}

// Disabled tools are described too, since the loop runs over the whole list: three tools with one
// enabled give "1 enabled / 3 total" and three calls to describe_auto_tool_setup.
std::vector<std::string> measure_lines(const model::RecipeDraft& draft,
                                       const std::optional<model::Size>& current) {
  const std::size_t manual = draft.manual_measurement.measurements.size();
  const std::vector<model::AutoMeasurementTool>& tools = draft.auto_measurement.tools;
  const std::size_t enabled = enabled_tool_count(draft);
  std::vector<std::string> lines{"Manual items: " + std::to_string(manual),
                                 "Manual tools: " + manual_tools_text(draft)};
  if (manual > 0) lines.emplace_back(kManualNotReplayedLine);
  // Unlike the setup check, the inspection's own findings are not consulted here.
  if (!tools.empty() && enabled == 0 && schedules(draft, WorkflowStepType::Inspect) &&
      inspection_is_complete(draft.inspection)) {
    // Needs at least one tool, none of them enabled, and a scheduled Inspect step with a complete
    // definition; a recipe without tools has nothing to explain here.
    lines.emplace_back(kInspectionNotAffectedLine);
  }
  lines.push_back("Auto Measurement: " + std::to_string(enabled) + " enabled / " +
                  std::to_string(tools.size()) + " total");
  lines.push_back("Calibration: " +
                  std::string(draft.manual_measurement.calibration ? "Available" : "Missing") +
                  " | quality " + calibration_quality_text(draft, current));
  for (const model::AutoMeasurementTool& tool : tools) {
    for (std::string& line : describe_auto_tool_setup(tool, draft, current))
      lines.push_back(std::move(line));
  }
  lines.emplace_back(
      "Workflow executes enabled Auto Measurement tools; batch detail: batch_tool_results.csv.");
  return lines;
}

std::vector<std::string> report_lines(const model::RecipeDraft& draft) {
  const model::ReportDefinition& report = draft.report;
  return {"PDF: " + std::string(enabled_text(report.include_pdf)),
          "CSV: " + std::string(enabled_text(report.include_csv)),
          "Annotated image: " + std::string(enabled_text(report.include_annotated_image))};
}

// Must cover the same step types as step_kind; a type missing here would give a titled step that
// lists only its findings.
std::vector<std::string> step_lines(WorkflowStepType type, const model::RecipeDraft& draft,
                                    const std::optional<model::Size>& current) {
  switch (type) {
    case WorkflowStepType::Capture:
      return capture_lines(draft, current);
    case WorkflowStepType::Inspect:
      return inspect_lines(draft);
    case WorkflowStepType::Measure:
      return measure_lines(draft, current);
    case WorkflowStepType::Report:
      return report_lines(draft);
  }
  return {};
}

// Severity depends on the type and the setup alone, so two entries of the same type get the same
// lines and severity and differ only in step_index.
model::RecipeExecutionPreviewStep build_step(std::size_t position, WorkflowStepType type,
                                             const model::RecipeDraft& draft,
                                             const std::optional<model::Size>& current,
                                             const model::RecipeValidationResult& setup) {
  const StepKind kind = step_kind(type);
  model::RecipeExecutionPreviewStep step;
  // Clamped so that a huge position becomes 4294967295 instead of wrapping to a small index.
  step.step_index = static_cast<std::uint32_t>(
      std::min<std::size_t>(position, std::numeric_limits<std::uint32_t>::max()));
  step.step_type = type;
  step.title = std::string(kind.title);
  step.detail_lines = step_lines(type, draft, current);
  // Starts at Passed, so a step without findings ends up Ready. std::max relies on the enumerators
  // rising from Passed through Warning to Failed: for findings Warning, Failed, Warning the worst
  // goes Warning, Failed, Failed and the step is Blocked.
  RecipeValidationSeverity worst = RecipeValidationSeverity::Passed;
  for (const model::RecipeValidationIssue& issue : setup.issues) {
    if (std::ranges::find(kind.categories, issue.category) == kind.categories.end()) continue;
    worst = std::max(worst, issue.severity);
    step.detail_lines.push_back(std::string(records::display_name(issue.severity)) + ": " +
                                issue.message);
  }
  step.severity =
      worst == RecipeValidationSeverity::Failed    ? RecipeExecutionPreviewSeverity::Blocked
      : worst == RecipeValidationSeverity::Warning ? RecipeExecutionPreviewSeverity::Warning
                                                   : RecipeExecutionPreviewSeverity::Ready;
  step.status_text = std::string(status_text(step.severity));
  return step;
}

std::string next_action_line(RecipeExecutionPreviewSeverity severity,
                             const model::RecipeValidationResult& setup) {
  switch (severity) {
    case RecipeExecutionPreviewSeverity::Blocked: {
      // Takes the first next action in finding order, whatever that finding's severity. The fixed
      // text covers a block without one, which an empty workflow can cause with no finding at all.
      const auto first = std::ranges::find_if(
          setup.issues,
          [](const model::RecipeValidationIssue& issue) { return issue.next_action.has_value(); });
      return first != setup.issues.end() ? *first->next_action
                                         : "Next action: Complete the required setup.";
    }
    case RecipeExecutionPreviewSeverity::Warning:
      return "Next action: Review warnings, then run if acceptable.";
    case RecipeExecutionPreviewSeverity::Ready:
      break;
  }
  return "Next action: Run Workflow.";
}

}  // namespace

model::RecipeExecutionPreview build_recipe_execution_preview(
    const model::RecipeDraft& draft, const std::optional<model::Size>& current_frame_size,
    const model::RecipeValidationResult& setup) {
  model::RecipeExecutionPreview preview;
  preview.steps.reserve(draft.workflow_steps.size());
  for (std::size_t i = 0; i < draft.workflow_steps.size(); ++i) {
    preview.steps.push_back(
        build_step(i, draft.workflow_steps[i], draft, current_frame_size, setup));
  }
  const auto any_step = [&](RecipeExecutionPreviewSeverity severity) {
    return std::ranges::any_of(preview.steps,
                               [&](const auto& step) { return step.severity == severity; });
  };
  // An empty workflow counts as blocked, since there is nothing to run. The setup's own severity
  // is consulted as well, because a failed finding whose category belongs to no scheduled step
  // shows in none of the steps.
  if (preview.steps.empty() || any_step(RecipeExecutionPreviewSeverity::Blocked) ||
      setup.severity == RecipeValidationSeverity::Failed) {
    preview.severity = RecipeExecutionPreviewSeverity::Blocked;
  } else if (any_step(RecipeExecutionPreviewSeverity::Warning) ||
             setup.severity == RecipeValidationSeverity::Warning) {
    preview.severity = RecipeExecutionPreviewSeverity::Warning;
  } else {
    preview.severity = RecipeExecutionPreviewSeverity::Ready;
  }

  std::vector<std::string>& lines = preview.summary_lines;
  lines.push_back("Execution preview: " + std::string(status_text(preview.severity)));
  lines.push_back("Steps: " + std::to_string(preview.steps.size()));
  lines.push_back(next_action_line(preview.severity, setup));
  // Said near the top as well as in the Measure step's lines, so it appears even when the workflow
  // has no Measure step.
  if (!draft.manual_measurement.measurements.empty()) lines.emplace_back(kManualNotReplayedLine);
  for (const model::RecipeExecutionPreviewStep& step : preview.steps) {
    // Widened before adding one, so the clamped index 4294967295 prints as 4294967296 instead of
    // wrapping to 0. A capture entry at index 0 prints as "1. Capture current frame".
    lines.push_back(std::to_string(static_cast<std::uint64_t>(step.step_index) + 1) + ". " +
                    step.title);
    for (const std::string& detail : step.detail_lines) lines.push_back("   " + detail);
    lines.push_back("   Status: " + step.status_text);
  }
  lines.emplace_back("Execution: Supported workflow steps can run via Run Workflow.");
  return preview;
}

// A check that completes with failed findings is no error here: it yields a Blocked preview
// through the other overload. Only a check that itself returns an error ends the call without a
// preview.
std::expected<model::RecipeExecutionPreview, model::CommandError> build_recipe_execution_preview(
    const model::RecipeDraft& draft, const std::optional<model::Size>& current_frame_size) {
  auto setup = check_recipe_setup(draft, current_frame_size);
  if (!setup) return std::unexpected(std::move(setup.error()));
  return build_recipe_execution_preview(draft, current_frame_size, *setup);
}

}  // namespace kestrum::application
