// The setup check: the summary lines of a complete recipe, the findings each incomplete part
// gives and their order, the shown clamps and units, and content validation going first.
#include "application/workflow/check_recipe_setup.hpp"

#include <gtest/gtest.h>

#include "application/workflow/describe_tolerance_rule.hpp"
#include "application/workflow/recipes.hpp"

namespace kestrum::application::testing {
namespace {

using model::RecipeValidationSeverity;

TEST(RecipeSetupCheck, CompleteRecipeDescribesEveryPartAndPasses) {
  auto result = check_recipe_setup(complete_recipe().draft, kFrame);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->severity, RecipeValidationSeverity::Passed);
  EXPECT_TRUE(result->issues.empty());
  // The full text in order: mode and workflow, capture, inspection, measurement and calibration,
  // one block for the enabled tool, then report and verdict. "Calibration required" counts manual
  // measurements only, so it says No here although the tool has a millimetre tolerance; the
  // overview's calibration node counts the tool and says Yes.
  const std::vector<std::string> expected{
      "Mode: Mixed",
      "Workflow: Capture \u2192 Inspect \u2192 Measure \u2192 Report",
      "Capture: 1280 \u00d7 720",
      "Requested resolution: 1280x720",
      "Current frame size: 1280 \u00d7 720",
      "Capture check: OK",
      "Inspection: 2 ROI, reference available",
      "Inspection parameters: difference \u2264 2.500%, pixel threshold 25, noise reduction On",
      "Alignment: Disabled | global \u00b140 px @ 0.60 | local Disabled \u00b18 px @ 0.50",
      "Reference assets: raw Available | annotated Available | metadata Available",
      "Measurement: 0 manual, 1 enabled / 1 auto tools",
      "Manual tools: None",
      "Calibration required: No",
      "Calibration available in recipe: Yes",
      "Calibration quality: Good - Calibration line length is good.",
      "Auto tool: Bar width | Width | direction Horizontal | polarity DarkToLight | evaluation "
      "Tolerance Check",
      "Search ROI: Bar width | EdgeDistance | X 80, Y 100, W 100, H 40 | Enabled",
      "Edge pair setup: Bar width | band ratio 0.25 | threshold 30 | smooth On | min 8 | max 400",
      "ROI quality: Bar width | Unknown - run Edge Preview",
      "Auto calibration: Bar width | Available | quality Good - Calibration line length is good.",
      "Auto tolerance: Bar width | Rule: Check OK/NG | limits 2.900 to 3.100 mm",
      "Auto execution: Bar width | Runnable",
      "Workflow executes enabled Auto Measurement tools; batch detail is stored in "
      "batch_tool_results.csv.",
      "Report: enabled | PDF Enabled | CSV Enabled | annotated image Disabled",
      "Setup: Passed",
  };
  // Comparing whole vectors means that a line added, lost or moved fails here, while most later
  // tests only look for single lines.
  EXPECT_EQ(result->summary_lines, expected);
}

// Two suites below feed this fixture: one draft for each issue code, and the edge cases. Both use
// the same body, so a row is just a name, a change and the codes expected.
class RecipeSetupFindings : public ::testing::TestWithParam<DraftCase> {};

TEST_P(RecipeSetupFindings, GiveTheirCodesInOrder) {
  model::RecipeDocument recipe = complete_recipe();
  GetParam().change(recipe.draft);
  auto result = check_recipe_setup(recipe.draft, kFrame);
  ASSERT_TRUE(result) << result.error().code << ": " << result.error().message;
  // The codes are compared as an ordered list, so a repeated, extra or misplaced finding fails as
  // well as a missing one.
  EXPECT_EQ(codes_of(*result), GetParam().codes);
  // Each finding needs a next action because the workflow overview shows the action of the
  // deciding finding as its readiness advice.
  for (const auto& issue : result->issues) EXPECT_TRUE(issue.next_action) << issue.code;
}

// Shared by both suites to name a test after its row instead of its index. The test framework
// needs names that are unique within a suite and hold only letters, digits or underscores.
const auto kCaseName = [](const auto& param_info) { return std::string(param_info.param.name); };

INSTANTIATE_TEST_SUITE_P(OnePerCode, RecipeSetupFindings,
                         ::testing::ValuesIn(one_draft_per_issue_code()), kCaseName);

// Rows with an empty code list matter as much as the others: they mark where a check has to stay
// silent.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, RecipeSetupFindings,
    ::testing::Values(
        DraftCase{"NoRoiNoReference",
                  [](auto& d) {
                    // Both codes are expected, so an absent ROI does not end the inspection checks
                    // before the reference is looked at.
                    d.inspection.rois.clear();
                    d.inspection.reference.reset();
                  },
                  {"inspection_roi_missing", "inspection_reference_missing"}},
        DraftCase{"BlankMetadata",
                  [](auto& d) { d.inspection.reference->metadata_relative_path = "\t"; },
                  {"inspection_reference_bundle_incomplete"}},
        DraftCase{"InspectionFindingsOnlyWithInspectStep",
                  [](auto& d) {
                    // Neither gap is reported, because inspection is checked only when the Inspect
                    // step is scheduled. The Report step is gone as well, and an enabled report
                    // without its step gives no finding either.
                    d.workflow_steps = {WorkflowStepType::Capture, WorkflowStepType::Measure};
                    d.inspection.rois.clear();
                    d.inspection.reference.reset();
                  },
                  {}},
        DraftCase{"ToolsDisabledBesideARunnableInspection",
                  [](auto& d) { first_tool(d).enabled = false; },
                  {}},
        DraftCase{"ToolsDisabledBesideAFailedInspection",
                  [](auto& d) {
                    // The alignment has no ROI, so the inspection fails and no longer counts as
                    // something runnable. That is why the disabled tool is reported here but not
                    // in the row above.
                    first_tool(d).enabled = false;
                    d.inspection.alignment.enabled = true;
                  },
                  {"alignment_roi_required", "auto_tools_disabled"}},
        DraftCase{"SearchRoiDisabled",
                  [](auto& d) { first_tool(d).search_roi->enabled = false; },
                  {"auto_search_roi_missing"}},
        DraftCase{"FullFrameStillChecksTheRest",
                  [](auto& d) {
                    // The full-frame finding does not end the checks on this search ROI: the
                    // circle type, which does not suit a Width tool, is reported after it.
                    first_tool(d).search_roi->search_area_mode =
                        model::AutoMeasurementSearchAreaMode::FullFrame;
                    first_tool(d).search_roi->roi_type =
                        model::AutoMeasurementSearchRoiType::Circle;
                  },
                  {"auto_full_frame_not_supported", "auto_search_roi_type_mismatch"}},
        DraftCase{"WidthToolNeedsNoDirection",
                  [](auto& d) {
                    // Both places are set to Any because a tool's own direction stands in when its
                    // search ROI has none. With only one changed, the row would not prove that a
                    // Width tool can do without a direction.
                    first_tool(d).direction = model::AutoMeasurementDirection::Any;
                    first_tool(d).search_roi->direction = model::AutoMeasurementDirection::Any;
                  },
                  {}},
        DraftCase{"RectangleReadsItsOwnTolerances",
                  [](auto& d) {
                    // This tool type reads width_tolerance and height_tolerance, so the single
                    // tolerance already stored does not count and the tolerance is reported as
                    // missing. The ROI type changes along with the tool type to keep a mismatch
                    // finding out of the list.
                    first_tool(d).tool_type = AutoMeasurementToolType::RectangleWidthHeight;
                    first_tool(d).search_roi->roi_type =
                        model::AutoMeasurementSearchRoiType::RectangleWidthHeight;
                  },
                  {"auto_tolerance_missing"}},
        DraftCase{"UpperCaseMillimetres",
                  [](auto& d) {
                    // The unit matters only once the calibration is gone. "MM" is matched without
                    // regard to case and so needs a scale.
                    d.manual_measurement.calibration.reset();
                    first_tool(d).tolerance->unit = "MM";
                  },
                  {"calibration_required_for_tolerance"}},
        DraftCase{"PaddedUnitIsNotMillimetres",
                  [](auto& d) {
                    // The unit is compared without trimming, so the leading blank keeps it from
                    // matching mm and no calibration is asked for. Only the shown tolerance text
                    // trims its unit.
                    d.manual_measurement.calibration.reset();
                    first_tool(d).tolerance->unit = " mm";
                  },
                  {}},
        DraftCase{"DisabledReportWithoutItsStep",
                  [](auto& d) {
                    // A disabled report is reported only while its step is scheduled. pop_back
                    // removes the right step because Report is the last one in the complete
                    // recipe.
                    d.report.enabled = false;
                    d.workflow_steps.pop_back();
                  },
                  {}},
        DraftCase{"FindingsInCheckOrder",
                  [](auto& d) {
                    // The draft mode is changed first but reported last, so the order of the codes
                    // comes from the checks and not from the edits.
                    d.mode = model::RecipeMode::Draft;
                    d.capture.enabled = false;
                    d.report.enabled = false;
                    d.inspection.alignment.enabled = true;
                    first_tool(d).search_roi.reset();
                  },
                  {"capture_disabled", "alignment_roi_required", "auto_search_roi_missing",
                   "report_disabled", "recipe_draft"}}),
    kCaseName);

TEST(RecipeSetupCheck, EmptyDraftWithoutFrameGivesItsWarningsInOrder) {
  model::RecipeDraft draft;
  // The name is the only field filled in. The defaults give Draft mode, no steps and a disabled
  // capture, which account for three of the four warnings; the fourth comes from having no
  // inspection or measurement at all.
  draft.name = "Empty";
  auto result = check_recipe_setup(draft, std::nullopt);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(codes_of(*result),
            (std::vector<std::string>{"capture_disabled", "recipe_draft", "workflow_empty",
                                      "recipe_definition_empty"}));
  EXPECT_EQ(result->severity, RecipeValidationSeverity::Warning);
  // Guards the fixed indexes 0 to 4 and the size minus 5 below, which would wrap around on a
  // shorter list.
  ASSERT_GE(result->summary_lines.size(), 5u);
  EXPECT_EQ(result->summary_lines[0], "Mode: Draft");
  EXPECT_EQ(result->summary_lines[1], "Workflow: Empty");
  EXPECT_EQ(result->summary_lines[3], "Requested resolution: Not available");
  EXPECT_EQ(result->summary_lines[4], "Current frame size: Not available");
  for (const auto& line : result->summary_lines) {
    // rfind with position 0 returns 0 only when the line starts with the text, so this is a prefix
    // test. Without a frame there is nothing to compare with the capture size, and a Reason line
    // belongs to a failed verdict.
    EXPECT_NE(line.rfind("Capture check", 0), 0u) << line;
    EXPECT_NE(line.rfind("Reason: ", 0), 0u) << line;
  }
  EXPECT_EQ(result->summary_lines.back(),
            "General: Warning - Recipe has no inspection, manual measurement, or auto "
            "measurement definition.");
  // Findings are listed after the verdict, one line each in check order. Four findings therefore
  // put the verdict fifth from the end and the capture warning right after it.
  EXPECT_EQ(result->summary_lines[result->summary_lines.size() - 5], "Setup: Warning");
  EXPECT_EQ(result->summary_lines[result->summary_lines.size() - 4],
            "Capture: Warning - Capture step is not configured.");
}

TEST(RecipeSetupCheck, FrameMismatchIsAWarningWithBothSizes) {
  auto result = check_recipe_setup(complete_recipe().draft, model::Size{1920, 1080});
  ASSERT_TRUE(result);
  // The calibration was made for the recipe's size too.
  ASSERT_EQ(codes_of(*result),
            (std::vector<std::string>{"capture_frame_mismatch", "auto_calibration_quality_check"}));
  EXPECT_EQ(result->issues[0].message,
            "Current frame 1920 \u00d7 1080 differs from recipe capture 1280 \u00d7 720.");
  EXPECT_EQ(result->issues[0].next_action,
            "Switch the camera to the recipe resolution or update the recipe.");
  // The summary line leaves the sizes out; they are given in the finding's message.
  EXPECT_TRUE(has_line(result->summary_lines,
                       "Capture check: Warning - current frame size differs from recipe."));
  EXPECT_EQ(result->severity, RecipeValidationSeverity::Warning);
}

TEST(RecipeSetupCheck, FailedVerdictLeadsWithTheFirstFailedReason) {
  model::RecipeDocument recipe = complete_recipe();
  recipe.draft.capture.enabled = false;  // a warning before the failures
  recipe.draft.inspection.rois.clear();
  recipe.draft.inspection.reference.reset();
  auto result = check_recipe_setup(recipe.draft, kFrame);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->severity, RecipeValidationSeverity::Failed);
  // The reason comes from the first failed finding, not the first finding, so the capture warning
  // is passed over. The line goes ahead of the mode, which leads the list when the setup does not
  // fail.
  EXPECT_EQ(result->summary_lines.front(), "Reason: No ROI is defined for inspection.");
  EXPECT_TRUE(has_line(result->summary_lines, "Setup: Failed"));
  // Only the first failure becomes the reason. The second still gets its own line with its
  // category and severity.
  EXPECT_TRUE(has_line(result->summary_lines,
                       "Inspection: Failed - Reference image is not available in the recipe."));
  EXPECT_TRUE(has_line(result->summary_lines, "Inspection: 0 ROI, reference missing"));
}

TEST(RecipeSetupCheck, OneCalibrationFindingPerEnabledTool) {
  model::RecipeDocument recipe = complete_recipe();
  // Refers to the vector itself and not to an element, so it stays valid when push_back
  // reallocates.
  auto& tools = recipe.draft.auto_measurement.tools;
  tools.push_back(
      tool("tool-h", "Bar height", AutoMeasurementToolType::Height, {110, 40, 40, 180}));
  tools.push_back(
      tool("tool-c", "Ring", AutoMeasurementToolType::CircleDiameter, {370, 50, 160, 160}));
  tools.push_back(tool("tool-off", "Spare", AutoMeasurementToolType::Gap, {380, 120, 140, 20}));
  // back() is the Spare tool only until another one is added, so this has to follow its push_back
  // directly.
  tools.back().enabled = false;
  // This calibration rates Poor, where the one in the complete recipe rates Good. All tools share
  // it, so each enabled tool reports it.
  recipe.draft.manual_measurement.calibration = calibration(20.0);
  auto result = check_recipe_setup(recipe.draft, kFrame);
  ASSERT_TRUE(result);
  // Bar width, Bar height and Ring are enabled, which gives three findings with the same code.
  // Spare adds none.
  ASSERT_EQ(codes_of(*result), std::vector<std::string>(3, "auto_calibration_quality_check"));
  // Findings follow the order of the tools, so index 1 is the second tool. The tool's name in the
  // message is what tells the three apart.
  EXPECT_EQ(result->issues[1].message,
            "Auto Measurement tool 'Bar height' calibration quality is Poor: Calibration line is "
            "too short. Use a "
            "longer calibration line.");
  EXPECT_EQ(result->issues[1].category, model::RecipeValidationCategory::Calibration);
  // A disabled tool is left out of the check's lines.
  for (const auto& line : result->summary_lines)
    EXPECT_EQ(line.find("Spare"), std::string::npos) << line;
  // The advice depends on the tool type: a circle asks for its own measurement, while a Width tool
  // asks for Edge Preview.
  EXPECT_TRUE(has_line(result->summary_lines,
                       "ROI quality: Ring | Unknown - run Circle Diameter measurement"));
  EXPECT_TRUE(
      has_line(result->summary_lines, "Auto execution: Ring | Runnable for Circle Diameter"));
  EXPECT_TRUE(has_line(result->summary_lines,
                       "Auto tool: Bar height | Height | direction Vertical | polarity Any | "
                       "evaluation Measure Only"));
}

TEST(RecipeSetupCheck, ShownNumbersAreClampedAsTheEngineUsesThem) {
  model::RecipeDocument recipe = complete_recipe();
  // Out-of-range settings pass content validation and give no refusal; the summary shows them
  // limited to their range, here 0 as 1.
  recipe.draft.inspection.comparison.pixel_threshold = 0;
  // The global range of 5 is raised to 10 and the local range of 80 is cut to 50.
  recipe.draft.inspection.alignment = {false, std::nullopt, 5, 0.725, true, 80, 0.125};
  model::AutoMeasurementTool& gap = recipe.draft.auto_measurement.tools.front();
  // Threshold 0 becomes 1, the maximum 5000 becomes 2000, the band ratio 0.01 becomes 0.05 and the
  // minimum 1 becomes 3. The reference is to the recipe's first tool, so the line names Bar width.
  gap.edge_settings = {0, false, 5000, 0.01, 1};
  auto low = check_recipe_setup(recipe.draft, kFrame);
  ASSERT_TRUE(low);
  EXPECT_TRUE(has_line(
      low->summary_lines,
      "Inspection parameters: difference \u2264 2.500%, pixel threshold 1, noise reduction On"));
  // 0.725 is stored just below itself and rounds down; 0.125 is exact, a tie, and rounds to even.
  EXPECT_TRUE(has_line(
      low->summary_lines,
      "Alignment: Disabled | global \u00b110 px @ 0.72 | local Enabled \u00b150 px @ 0.12"));
  EXPECT_TRUE(has_line(low->summary_lines,
                       "Edge pair setup: Bar width | band ratio 0.05 | threshold 1 | smooth Off | "
                       "min 3 | max 2000"));
  recipe.draft.inspection.alignment.maximum_search_range_pixels = 5000;
  // The other ends of the ranges: ratio 0.49 becomes 0.45, the minimum 900 becomes 200 and the
  // maximum 1 becomes 20. Each value is limited on its own, so a minimum of 200 is shown beside a
  // maximum of 20.
  gap.edge_settings = {200, false, 1, 0.49, 900};
  auto high = check_recipe_setup(recipe.draft, kFrame);
  ASSERT_TRUE(high);
  EXPECT_TRUE(has_line(
      high->summary_lines,
      "Alignment: Disabled | global \u00b11000 px @ 0.72 | local Enabled \u00b150 px @ 0.12"));
  EXPECT_TRUE(has_line(high->summary_lines,
                       "Edge pair setup: Bar width | band ratio 0.45 | threshold 200 | smooth Off "
                       "| min 200 | max 20"));
}

TEST(RecipeSetupCheck, ToolLinesFollowTheToolsSetup) {
  model::RecipeDocument recipe = complete_recipe();
  model::AutoMeasurementTool edge =
      tool("tool-e", "Edge A", AutoMeasurementToolType::EdgeDistance, {80, 100, 100, 40});
  // Any in the search ROI gives way to the tool's own direction, so the line says Vertical. The
  // polarity below goes the other way: the ROI has a definite one, and it wins over the tool's.
  edge.search_roi->direction = model::AutoMeasurementDirection::Any;
  edge.direction = model::AutoMeasurementDirection::Vertical;
  edge.search_roi->polarity = model::AutoMeasurementEdgePolarity::LightToDark;
  edge.polarity = model::AutoMeasurementEdgePolarity::DarkToLight;
  model::AutoMeasurementTool box =
      tool("tool-r", "Box", AutoMeasurementToolType::RectangleWidthHeight, {280, 280, 160, 120});
  box.evaluation_mode = model::AutoMeasurementEvaluationMode::ToleranceCheck;
  // Only the width gets a tolerance. That is enough to avoid the missing-tolerance finding, and
  // the height line says "Not evaluated". The blanks around the unit are trimmed in the shown
  // limits.
  box.width_tolerance = min_max_tolerance(119.0, 121.0, " px ");
  recipe.draft.auto_measurement.tools = {edge, box};
  // No finding follows, because one tool only measures and the other has its limits in pixels. The
  // lines report pixel output instead.
  recipe.draft.manual_measurement.calibration.reset();
  auto result = check_recipe_setup(recipe.draft, std::nullopt);
  ASSERT_TRUE(result);
  EXPECT_TRUE(codes_of(*result).empty());
  for (const char* line : {
           "Auto tool: Edge A | EdgeDistance | direction Vertical | polarity LightToDark | "
           "evaluation Measure Only",
           "Auto calibration: Edge A | Missing, pixel output only | quality Unknown - Not "
           "calibrated.",
           "Auto tolerance: Edge A | Rule: Measure Only",
           "Search ROI: Box | RectangleWidthHeight | X 280, Y 280, W 160, H 120 | Enabled",
           "ROI quality: Box | Unknown - run Width / Height measurement",
           "Width tolerance: Box | Rule: Check OK/NG | limits 119.000 to 121.000 px",
           "Height tolerance: Box | Rule: Check OK/NG | Not evaluated",
           "Auto execution: Box | Runnable for simple axis-aligned targets",
           "Calibration quality: Unknown - Not calibrated.",
       }) {
    EXPECT_TRUE(has_line(result->summary_lines, line)) << line;
  }
}

TEST(RecipeSetupCheck, ManualMeasurementsAreListedOnceByKind) {
  model::RecipeDocument recipe = complete_recipe();
  // Two angles and a line count as three measurements, but each kind is named once. The line is a
  // length and so requires a calibration.
  recipe.draft.manual_measurement.measurements = {manual_angle("m1"), manual_line("m2"),
                                                  manual_angle("m3")};
  auto with_length = check_recipe_setup(recipe.draft, kFrame);
  ASSERT_TRUE(with_length);
  EXPECT_TRUE(
      has_line(with_length->summary_lines, "Measurement: 3 manual, 1 enabled / 1 auto tools"));
  EXPECT_TRUE(has_line(with_length->summary_lines, "Manual tools: Angle | Line"));
  EXPECT_TRUE(has_line(with_length->summary_lines, "Calibration required: Yes"));
  EXPECT_TRUE(has_line(
      with_length->summary_lines,
      "Manual measurement definitions are stored, but Run Workflow does not replay manual pointer "
      "input."));
  // Angles need no scale, so the answer turns to No, although the auto tool with its millimetre
  // tolerance is still in the recipe.
  recipe.draft.manual_measurement.measurements = {manual_angle("m1")};
  auto angles_only = check_recipe_setup(recipe.draft, kFrame);
  ASSERT_TRUE(angles_only);
  EXPECT_TRUE(has_line(angles_only->summary_lines, "Calibration required: No"));
}

TEST(RecipeSetupCheck, ContentValidationAnswersFirstAndAlone) {
  for (const RefusedDraft& c : drafts_refused_by_content_validation()) {
    model::RecipeDocument recipe = complete_recipe();
    // Together with the 640 by 480 frame this would give two findings. A refused draft returns the
    // validation error alone, so neither of them can be seen.
    recipe.draft.capture.enabled = false;  // would be a finding
    c.change(recipe.draft);
    auto result = check_recipe_setup(recipe.draft, model::Size{640, 480});
    ASSERT_FALSE(result) << c.code;
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_TRUE(result.error().recoverable);
  }
  // The reference hash may be written in upper-case hex. The check below asks only that the draft
  // is not refused, not that it has no findings.
  model::RecipeDocument upper = complete_recipe();
  for (char& c : upper.draft.inspection.reference->raw_image_sha256)
    c = static_cast<char>(std::toupper(c));
  EXPECT_TRUE(check_recipe_setup(upper.draft, kFrame));
}

TEST(ToleranceRule, LimitsOnlyFromFiniteOrderedNumbers) {
  using Mode = model::AutoMeasurementEvaluationMode;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<model::AutoMeasurementTolerance> tolerance;
    Mode mode;
    const char* text;
  };
  // The numbers are valid and only the flag is off, so the text is "Not evaluated" and not
  // "Invalid".
  model::AutoMeasurementTolerance disabled = target_tolerance(1, 1, 1, "mm");
  disabled.enabled = false;
  model::AutoMeasurementTolerance missing_minus = target_tolerance(1, 1, 1, "mm");
  // An enabled tolerance that lacks one of its numbers is Invalid, unlike one that is absent or
  // switched off.
  missing_minus.tolerance_minus.reset();
  // MeasureOnly ignores the tolerance altogether. For a target the limits are target less minus
  // and target plus plus, so 10.0 with 0.25 and 0.5 gives 9.500 to 10.250. Equal limits are
  // accepted, while a negative deviation, an infinite number or a minimum above the maximum is
  // Invalid.
  const std::vector<Case> cases{
      {target_tolerance(1, 1, 1, "mm"), Mode::MeasureOnly, "Rule: Measure Only"},
      {std::nullopt, Mode::ToleranceCheck, "Rule: Check OK/NG | Not evaluated"},
      {disabled, Mode::ToleranceCheck, "Rule: Check OK/NG | Not evaluated"},
      {target_tolerance(10.0, 0.25, 0.5, "  mm "), Mode::ToleranceCheck,
       "Rule: Check OK/NG | limits 9.500 to 10.250 mm"},
      {target_tolerance(10.0, 0.0, 0.0, ""), Mode::ToleranceCheck,
       "Rule: Check OK/NG | limits 10.000 to 10.000 "},
      {target_tolerance(10.0, -0.1, 0.1, "mm"), Mode::ToleranceCheck,
       "Rule: Check OK/NG | Invalid"},
      {target_tolerance(inf, 0.1, 0.1, "mm"), Mode::ToleranceCheck, "Rule: Check OK/NG | Invalid"},
      {missing_minus, Mode::ToleranceCheck, "Rule: Check OK/NG | Invalid"},
      {min_max_tolerance(2.0, 2.0, "px"), Mode::ToleranceCheck,
       "Rule: Check OK/NG | limits 2.000 to 2.000 px"},
      {min_max_tolerance(3.0, 2.0, "px"), Mode::ToleranceCheck, "Rule: Check OK/NG | Invalid"},
      {min_max_tolerance(-inf, 2.0, "px"), Mode::ToleranceCheck, "Rule: Check OK/NG | Invalid"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe_tolerance_rule(c.tolerance, c.mode), c.text);
}

}  // namespace
}  // namespace kestrum::application::testing
