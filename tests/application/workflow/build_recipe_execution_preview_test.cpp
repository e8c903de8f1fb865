// The execution preview: one step a workflow entry with its lines and the findings of its
// categories, the overall severity (general findings count only there), and the summary.
#include "application/workflow/build_recipe_execution_preview.hpp"

#include <gtest/gtest.h>

#include "application/workflow/recipes.hpp"

namespace kestrum::application::testing {
namespace {

using model::RecipeExecutionPreviewSeverity;

TEST(RecipeExecutionPreview, CompleteRecipeIsReadyStepByStep) {
  model::RecipeDocument recipe = complete_recipe();
  // A disabled second tool counts in the total, "1 enabled / 2 total", but gets a single "Spare:
  // Disabled" line in place of the tool, ROI and tolerance lines, and it leaves the preview Ready.
  recipe.draft.auto_measurement.tools.push_back(
      tool("tool-off", "Spare", AutoMeasurementToolType::Gap, {0, 0, 50, 50}));
  recipe.draft.auto_measurement.tools.back().enabled = false;
  auto preview = build_recipe_execution_preview(recipe.draft, kFrame);
  ASSERT_TRUE(preview) << preview.error().message;
  EXPECT_EQ(preview->severity, RecipeExecutionPreviewSeverity::Ready);
  ASSERT_EQ(preview->steps.size(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    // step_index counts from 0 while the summary numbers from 1: index 0 prints as "1. Capture
    // current frame".
    EXPECT_EQ(preview->steps[i].step_index, i);
    EXPECT_EQ(preview->steps[i].status_text, "Ready");
  }
  const std::vector<std::string> expected{
      "Execution preview: Ready",
      "Steps: 4",
      "Next action: Run Workflow.",
      "1. Capture current frame",
      "   Recipe capture size: 1280 \u00d7 720",
      "   Current frame size: 1280 \u00d7 720",
      "   Requested resolution: 1280x720",
      "   Status: Ready",
      "2. Inspect / compare",
      "   ROI definitions: 2",
      "   Reference: raw Available | annotated Available | metadata Available",
      "   Difference: limit 2.500% | pixel threshold 25 | noise reduction On",
      "   Alignment: Disabled | global \u00b140 px @ 0.60 | local Disabled \u00b18 px @ 0.50",
      "   Status: Ready",
      "3. Run measurements",
      "   Manual items: 0",
      "   Manual tools: None",
      "   Auto Measurement: 1 enabled / 2 total",
      "   Calibration: Available | quality Good - Calibration line length is good.",
      "   Auto tool: Bar width | Width | direction Horizontal | polarity DarkToLight | evaluation "
      "Tolerance Check",
      "   Search ROI: Bar width | EdgeDistance | X 80, Y 100, W 100, H 40 | Enabled",
      "   Edge pair setup: Bar width | band ratio 0.25 | threshold 30 | smooth On | min 8 | max "
      "400",
      "   ROI quality: Bar width | Unknown - run Edge Preview",
      "   Auto calibration: Bar width | Available | quality Good - Calibration line length is "
      "good.",
      "   Auto tolerance: Bar width | Rule: Check OK/NG | limits 2.900 to 3.100 mm",
      "   Auto execution: Bar width | Runnable",
      "   Spare: Disabled",
      "   Workflow executes enabled Auto Measurement tools; batch detail: batch_tool_results.csv.",
      "   Status: Ready",
      "4. Save report outputs",
      "   PDF: Enabled",
      "   CSV: Enabled",
      "   Annotated image: Disabled",
      "   Status: Ready",
      "Execution: Supported workflow steps can run via Run Workflow.",
  };
  EXPECT_EQ(preview->summary_lines, expected);
}

TEST(RecipeExecutionPreview, EmptyWorkflowIsBlockedWithTheFirstNextAction) {
  model::RecipeDocument recipe = complete_recipe();
  recipe.draft.mode = model::RecipeMode::Inspection;
  recipe.draft.workflow_steps.clear();
  recipe.draft.report.enabled = false;
  auto preview = build_recipe_execution_preview(recipe.draft, kFrame);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->severity, RecipeExecutionPreviewSeverity::Blocked);
  EXPECT_TRUE(preview->steps.empty());
  // With no steps the closing line follows the heading directly. The third line is the action of a
  // finding, printed without the "Next action: " prefix that a ready preview shows.
  EXPECT_EQ(
      preview->summary_lines,
      (std::vector<std::string>{"Execution preview: Blocked", "Steps: 0",
                                "Configure Inspection or Measurement before running.",
                                "Execution: Supported workflow steps can run via Run Workflow."}));
}

TEST(RecipeExecutionPreview, RepeatedStepsRepeatWithTheSameFindings) {
  model::RecipeDocument recipe = complete_recipe();
  recipe.draft.inspection.alignment.enabled = true;  // a failed inspection finding
  // Inspect stands at positions 0 and 2 around Capture, so the preview has to follow the
  // workflow's own order and repetitions.
  recipe.draft.workflow_steps = {WorkflowStepType::Inspect, WorkflowStepType::Capture,
                                 WorkflowStepType::Inspect};
  auto preview = build_recipe_execution_preview(recipe.draft, kFrame);
  ASSERT_TRUE(preview);
  ASSERT_EQ(preview->steps.size(), 3u);
  // Findings belong to a category, not to a position, so both Inspect steps carry the same
  // failure; step_index and the printed number tell them apart.
  EXPECT_EQ(preview->steps[0].detail_lines, preview->steps[2].detail_lines);
  EXPECT_EQ(preview->steps[2].step_index, 2u);
  EXPECT_EQ(preview->steps[0].detail_lines.back(),
            "Failed: Position alignment is enabled without an alignment ROI.");
  EXPECT_EQ(preview->steps[0].severity, RecipeExecutionPreviewSeverity::Blocked);
  EXPECT_EQ(preview->steps[0].status_text, "Blocked");
  EXPECT_EQ(preview->steps[1].severity, RecipeExecutionPreviewSeverity::Ready);
  EXPECT_EQ(preview->severity, RecipeExecutionPreviewSeverity::Blocked);
  // Slot 2 holds what to do about the finding, not its message: the step says alignment lacks an
  // ROI, the summary says to select one or disable alignment.
  EXPECT_EQ(preview->summary_lines[2], "Select an alignment ROI or disable position alignment.");
  EXPECT_TRUE(has_line(preview->summary_lines, "3. Inspect / compare"));
}

TEST(RecipeExecutionPreview, GeneralWarningsMakeTheWholeWarnButNoStep) {
  model::RecipeDocument recipe = complete_recipe();
  recipe.draft.mode = model::RecipeMode::Draft;
  auto preview = build_recipe_execution_preview(recipe.draft, kFrame);
  ASSERT_TRUE(preview);
  for (const auto& step : preview->steps)
    EXPECT_EQ(step.severity, RecipeExecutionPreviewSeverity::Ready);
  // The overall severity can't be worked out from the steps alone: all of them are Ready here, and
  // the warning from Draft mode still raises the total.
  EXPECT_EQ(preview->severity, RecipeExecutionPreviewSeverity::Warning);
  EXPECT_EQ(preview->summary_lines[0], "Execution preview: Warning");
  EXPECT_EQ(preview->summary_lines[2], "Next action: Review warnings, then run if acceptable.");
}

TEST(RecipeExecutionPreview, MeasureStepTakesMeasurementAndCalibrationFindingsAfterItsLines) {
  model::RecipeDocument recipe = complete_recipe();
  model::AutoMeasurementTool gap =
      tool("tool-g", "Gap A", AutoMeasurementToolType::Gap, {380, 120, 140, 20});
  // The missing ROI is the failure that blocks the step. The calibration set below is rated Check
  // for both enabled tools and adds one warning per tool.
  gap.search_roi.reset();
  recipe.draft.auto_measurement.tools.push_back(gap);
  recipe.draft.manual_measurement.calibration = calibration(50.0);
  recipe.draft.capture.enabled = false;  // a warning first: its next action leads a blocked preview
  auto preview = build_recipe_execution_preview(recipe.draft, kFrame);
  ASSERT_TRUE(preview);
  const auto& measure = preview->steps[2];
  EXPECT_EQ(measure.severity, RecipeExecutionPreviewSeverity::Blocked);
  const std::vector<std::string> tail(measure.detail_lines.end() - 4, measure.detail_lines.end());
  EXPECT_EQ(
      tail,
      (std::vector<std::string>{
          "Workflow executes enabled Auto Measurement tools; batch detail: batch_tool_results.csv.",
          "Warning: Auto Measurement tool 'Bar width' calibration quality is Check: Calibration "
          "line is "
          "short. A longer line is recommended.",
          "Warning: Auto Measurement tool 'Gap A' calibration quality is Check: Calibration line "
          "is short. "
          "A longer line is recommended.",
          "Failed: Auto Measurement tool 'Gap A' has no enabled Search ROI.",
      }));
  EXPECT_TRUE(has_line(measure.detail_lines, "Search ROI: Gap A | Missing"));
  EXPECT_EQ(preview->steps[0].severity, RecipeExecutionPreviewSeverity::Warning);
  EXPECT_EQ(preview->severity, RecipeExecutionPreviewSeverity::Blocked);
  // Had the action been chosen by severity, this line would be about the Search ROI of 'Gap A'.
  // The first finding in order decides instead.
  EXPECT_EQ(preview->summary_lines[2], "Enable Capture before running a camera workflow.");
}

TEST(RecipeExecutionPreview, MeasureLinesForManualAndDisabledTools) {
  model::RecipeDocument recipe = complete_recipe();
  // 'Bar width' is the one tool in the recipe, so this leaves "0 enabled / 1 total", and its
  // details shrink to a "Disabled" line.
  recipe.draft.auto_measurement.tools.front().enabled = false;
  recipe.draft.manual_measurement.measurements = {manual_line("m1")};
  recipe.draft.manual_measurement.calibration.reset();
  auto preview = build_recipe_execution_preview(recipe.draft, std::nullopt);
  ASSERT_TRUE(preview);
  // The whole list is compared, so it also shows that a missing calibration brings a status line
  // and no warning or failure while no tool is enabled.
  EXPECT_EQ(
      preview->steps[2].detail_lines,
      (std::vector<std::string>{
          "Manual items: 1", "Manual tools: Line",
          "Manual measurement definitions are stored, but Run Workflow does not replay manual "
          "pointer input.",
          "No Auto Measurement tool is enabled; the runnable inspection branch is not affected.",
          "Auto Measurement: 0 enabled / 1 total",
          "Calibration: Missing | quality Unknown - Not calibrated.", "Bar width: Disabled",
          "Workflow executes enabled Auto Measurement tools; batch detail: "
          "batch_tool_results.csv."}));
  // The note about manual input stands between the three heading lines and the first step; in the
  // complete recipe slot 3 is already "1. Capture current frame".
  EXPECT_EQ(preview->summary_lines[3],
            "Manual measurement definitions are stored, but Run Workflow does not replay manual "
            "pointer input.");
  // Passing no frame is not an error; the size line states it.
  EXPECT_EQ(preview->steps[0].detail_lines[1], "Current frame size: Not available");
}

TEST(RecipeExecutionPreview, FailsAsContentValidationFails) {
  model::RecipeDocument recipe = complete_recipe();
  // A name of blanks alone counts as missing. Unlike the findings above, which yield a Blocked
  // preview, this one gives an error and no preview at all.
  recipe.draft.name = "   ";
  auto preview = build_recipe_execution_preview(recipe.draft, kFrame);
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error().code, "recipe_name_required");
}

}  // namespace
}  // namespace kestrum::application::testing
