// The setup check (see check_recipe_setup.hpp). Lines and findings are appended in one pass
// over the recipe, in the order the operator reads them: capture, inspection, measurement,
// report, then what concerns the recipe as a whole; the verdict closes the lines.
#include "application/workflow/check_recipe_setup.hpp"

#include <algorithm>

#include "application/workflow/describe_auto_tool_setup.hpp"
#include "application/workflow/recipe_setup_facts.hpp"
#include "base/ascii_case.hpp"
#include "base/hex.hpp"
#include "base/trim_white_space.hpp"
#include "domain/auto_measurement/runner.hpp"
#include "domain/manual_measurement/assess_calibration_quality.hpp"
#include "domain/text/format_number.hpp"
#include "domain/validation/validate_recipe.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::application {
namespace {

using model::AutoMeasurementToolType;
using model::RecipeValidationCategory;
using model::RecipeValidationIssue;
using model::RecipeValidationSeverity;
using model::WorkflowStepType;

// Severities are compared as well as stored: close() takes the largest one as the verdict, so
// these two depend on the enum ordering Passed below Warning below Failed.
constexpr auto kWarning = RecipeValidationSeverity::Warning;
constexpr auto kFailed = RecipeValidationSeverity::Failed;

// One kind of finding: its code, severity, category and next action. The message is given
// where the finding is made, since several name a tool or a size.
struct Finding {
  // The texts are views, which works because each constant below is built from string literals.
  // SetupReport::issue copies them into strings, so the result does not depend on this table.
  std::string_view code;
  RecipeValidationSeverity severity;
  RecipeValidationCategory category;
  std::string_view next_action;
};

// A warning: on its own it leaves the setup verdict at Warning, so the severity test in
// check_workflow_setup_can_run does not refuse the recipe.
constexpr Finding kCaptureDisabled{"capture_disabled", kWarning, RecipeValidationCategory::Capture,
                                   "Enable Capture before running a camera workflow."};
constexpr Finding kCaptureFrameMismatch{
    "capture_frame_mismatch", kWarning, RecipeValidationCategory::Capture,
    "Switch the camera to the recipe resolution or update the recipe."};
constexpr Finding kInspectionDisabled{"inspection_disabled", kFailed,
                                      RecipeValidationCategory::Inspection,
                                      "Enable Inspection or remove the Inspect step."};
constexpr Finding kInspectionRoiMissing{"inspection_roi_missing", kFailed,
                                        RecipeValidationCategory::Inspection,
                                        "Draw at least one inspection ROI."};
constexpr Finding kInspectionReferenceMissing{"inspection_reference_missing", kFailed,
                                              RecipeValidationCategory::Inspection,
                                              "Capture a reference image for this recipe."};
// This and the next two are split from the missing reference because metadata is present in these
// cases. check_inspection reports at most one of the four for a recipe.
constexpr Finding kInspectionReferenceAssetMissing{"inspection_reference_asset_missing", kFailed,
                                                   RecipeValidationCategory::Inspection,
                                                   "Capture the reference image again."};
constexpr Finding kInspectionReferenceHashInvalid{"inspection_reference_hash_invalid", kFailed,
                                                  RecipeValidationCategory::Inspection,
                                                  "Reload or capture the reference image again."};
constexpr Finding kInspectionReferenceBundleIncomplete{
    "inspection_reference_bundle_incomplete", kFailed, RecipeValidationCategory::Inspection,
    "Capture the reference image again."};
constexpr Finding kAlignmentRoiRequired{"alignment_roi_required", kFailed,
                                        RecipeValidationCategory::Inspection,
                                        "Select an alignment ROI or disable position alignment."};
constexpr Finding kMeasurementDefinitionMissing{
    "measurement_definition_missing", kFailed, RecipeValidationCategory::Measurement,
    "Add an Auto Measurement tool or remove the Measure step."};
// Only a warning, unlike the missing definition above: the tools exist and can be switched on. It
// is withheld altogether when the inspection part can still run.
constexpr Finding kAutoToolsDisabled{
    "auto_tools_disabled", kWarning, RecipeValidationCategory::Measurement,
    "Enable at least one Auto Measurement tool or remove the Measure step."};
constexpr Finding kAutoCalibrationQualityCheck{
    "auto_calibration_quality_check", kWarning, RecipeValidationCategory::Calibration,
    "Recheck calibration with a longer line at the current frame size."};
constexpr Finding kAutoToolNotSupported{
    "auto_tool_not_supported", kFailed, RecipeValidationCategory::Measurement,
    "Choose Edge Distance, Circle Diameter, or Width / Height."};
constexpr Finding kAutoSearchRoiMissing{"auto_search_roi_missing", kFailed,
                                        RecipeValidationCategory::Measurement,
                                        "Draw a Search ROI for the tool."};
constexpr Finding kAutoFullFrameNotSupported{"auto_full_frame_not_supported", kFailed,
                                             RecipeValidationCategory::Measurement,
                                             "Change the search area to Search ROI."};
constexpr Finding kAutoDirectionRequired{"auto_direction_required", kWarning,
                                         RecipeValidationCategory::Measurement,
                                         "Select Horizontal or Vertical edge search direction."};
constexpr Finding kAutoSearchRoiTypeMismatch{
    "auto_search_roi_type_mismatch", kWarning, RecipeValidationCategory::Measurement,
    "Redraw the Search ROI after selecting the tool type."};
constexpr Finding kAutoToleranceMissing{"auto_tolerance_missing", kFailed,
                                        RecipeValidationCategory::Measurement,
                                        "Configure tolerance limits or choose Measure Only."};
// A warning because the tool still measures in pixels without calibration; only the millimetre
// judgement is lost.
constexpr Finding kCalibrationRequiredForTolerance{
    "calibration_required_for_tolerance", kWarning, RecipeValidationCategory::Calibration,
    "Calibrate the current frame before tolerance judgement."};
constexpr Finding kReportDisabled{"report_disabled", kWarning, RecipeValidationCategory::Report,
                                  "Enable at least one report output or remove the Report step."};
constexpr Finding kReportOutputEmpty{"report_output_empty", kWarning,
                                     RecipeValidationCategory::Report,
                                     "Enable PDF, CSV, or annotated image output."};
constexpr Finding kRecipeDraft{"recipe_draft", kWarning, RecipeValidationCategory::General,
                               "Configure Inspection or Measurement before production use."};
constexpr Finding kWorkflowEmpty{"workflow_empty", kWarning, RecipeValidationCategory::General,
                                 "Configure Inspection or Measurement before running."};
constexpr Finding kRecipeDefinitionEmpty{
    "recipe_definition_empty", kWarning, RecipeValidationCategory::General,
    "Configure at least one inspection or measurement definition."};

// Collects lines and findings separately while the checks run, then joins them in close(). Both
// keep the order of the calls, so reordering the checks changes what the operator reads and which
// failure is named as the reason.
class SetupReport {
 public:
  // Takes the text by value and moves it in, so callers can hand over temporaries without a
  // further copy.
  void line(std::string text) { lines_.push_back(std::move(text)); }
  void issue(const Finding& finding, std::string message) {
    issues_.push_back(RecipeValidationIssue{finding.severity, finding.category,
                                            std::string(finding.code), std::move(message),
                                            std::string(finding.next_action)});
  }
  // Sees only what has been reported so far. Its answer means something for inspection only after
  // check_inspection has run, and check_measurement relies on that order. Inspection warnings do
  // not count.
  bool has_failed_inspection_issue() const {
    return std::ranges::any_of(issues_, [](const RecipeValidationIssue& issue) {
      return issue.category == RecipeValidationCategory::Inspection && issue.severity == kFailed;
    });
  }
  // Callable only on an rvalue because it moves the findings and lines out; the report is spent
  // afterwards.
  model::RecipeValidationResult close() &&;

 private:
  std::vector<RecipeValidationIssue> issues_;
  std::vector<std::string> lines_;
};

// Builds the final line order: an optional reason first, then the descriptive lines, the verdict,
// and one line for each finding. With one warning followed by two failures, the verdict is Failed,
// the reason quotes the first failure rather than the warning, and three finding lines close the
// list.
model::RecipeValidationResult SetupReport::close() && {
  RecipeValidationSeverity severity = RecipeValidationSeverity::Passed;
  // Starting from Passed means that a report without findings passes; otherwise the worst finding
  // decides, however many milder ones there are.
  for (const RecipeValidationIssue& issue : issues_) severity = std::max(severity, issue.severity);
  lines_.push_back("Setup: " + std::string(records::display_name(severity)));
  if (severity == kFailed) {
    // The search cannot come back empty: the severity is Failed only if some finding raised it
    // there, so dereferencing the iterator needs no further test.
    const auto first = std::ranges::find(issues_, kFailed, &RecipeValidationIssue::severity);
    lines_.insert(lines_.begin(), "Reason: " + first->message);
  }
  // These lines copy the messages, so the loop has to finish before the findings are moved into
  // the result.
  for (const RecipeValidationIssue& issue : issues_) {
    lines_.push_back(std::string(records::display_name(issue.category)) + ": " +
                     std::string(records::display_name(issue.severity)) + " - " + issue.message);
  }
  return {severity, std::move(issues_), std::move(lines_)};
}

std::string workflow_text(const model::RecipeDraft& draft) {
  if (draft.workflow_steps.empty()) return "Empty";
  std::string text;
  for (WorkflowStepType step : draft.workflow_steps) {
    // The arrow goes in front of each step but the first, so three steps are joined by two arrows
    // and a single step has none.
    if (!text.empty()) text += " \u2192 ";
    text += records::display_name(step);
  }
  return text;
}

// Runs for every recipe, whatever steps are scheduled. It also describes inspection and alignment,
// so those lines appear even where check_inspection is skipped; the only findings made here
// concern capture.
void check_capture(const model::RecipeDraft& draft, const std::optional<model::Size>& current,
                   SetupReport& report) {
  const model::CaptureDefinition& capture = draft.capture;
  report.line("Mode: " + std::string(records::display_name(draft.mode)));
  report.line("Workflow: " + workflow_text(draft));
  report.line("Capture: " + size_text(capture.frame_size));
  report.line("Requested resolution: " + requested_resolution_text(capture));
  report.line(current_frame_size_line(current));
  if (!capture.enabled) report.issue(kCaptureDisabled, "Capture step is not configured.");
  // Without a frame there is neither a "Capture check" line nor a mismatch finding, so a missing
  // line means not compared, not passed.
  if (current) {
    if (*current == capture.frame_size) {
      report.line("Capture check: OK");
    } else {
      // A mismatch is recorded twice on purpose of the two outputs: the finding carries both sizes
      // and the next action, while the line keeps the check visible among the capture lines.
      report.issue(kCaptureFrameMismatch, "Current frame " + size_text(*current) +
                                              " differs from recipe capture " +
                                              size_text(capture.frame_size) + ".");
      report.line("Capture check: Warning - current frame size differs from recipe.");
    }
  }
  const model::InspectionDefinition& inspection = draft.inspection;
  report.line("Inspection: " + std::to_string(inspection.rois.size()) + " ROI, reference " +
              (inspection.reference ? "available" : "missing"));
  // The pixel threshold shown is the effective one from the shared helper, not the stored field
  // read directly.
  report.line(
      "Inspection parameters: difference \u2264 " +
      domain::format_fixed(inspection.comparison.difference_threshold_percent, 3) +
      "%, pixel threshold " + std::to_string(effective_pixel_threshold(inspection.comparison)) +
      ", noise reduction " + std::string(on_off(inspection.comparison.noise_reduction_enabled)));
  report.line("Alignment: " + alignment_text(inspection.alignment));
}

// Called only when Inspect is scheduled. The tests do not stop at the first problem: a disabled
// definition with no ROI and no reference yields three failures in one pass, so the operator sees
// them together.
void check_inspection(const model::InspectionDefinition& inspection, SetupReport& report) {
  if (!inspection.enabled)
    report.issue(kInspectionDisabled,
                 "Inspection workflow is enabled, but its definition is disabled.");
  if (inspection.rois.empty())
    report.issue(kInspectionRoiMissing, "No ROI is defined for inspection.");
  // The order of this chain matters. The first test guards the dereferences in the later branches,
  // and each branch assumes the earlier ones passed, so a reference with a blank path and a bad
  // hash reports only the path.
  if (!inspection.reference) {
    report.issue(kInspectionReferenceMissing, "Reference image is not available in the recipe.");
  } else if (base::is_blank(inspection.reference->raw_image_relative_path)) {
    report.issue(kInspectionReferenceAssetMissing,
                 "Reference metadata exists, but its raw image asset is missing.");
  } else if (!base::is_sha256_hex(inspection.reference->raw_image_sha256)) {
    report.issue(kInspectionReferenceHashInvalid,
                 "Reference image content identity is missing or invalid.");
  } else {
    // Reached only once the raw path and the hash have passed, so this line is absent for a
    // reference that failed either test.
    report.line("Reference assets: " + reference_assets_text(inspection));
    const model::ReferenceAsset& reference = *inspection.reference;
    // No path and a path of white space count as the same thing: no asset.
    const auto blank = [](const std::optional<std::string>& path) {
      return !path || base::is_blank(*path);
    };
    // One finding covers both assets, so a bundle lacking the annotated image and the metadata is
    // still reported once.
    if (blank(reference.annotated_image_relative_path) || blank(reference.metadata_relative_path)) {
      report.issue(kInspectionReferenceBundleIncomplete,
                   "Reference image bundle is missing its annotated image or metadata asset.");
    }
  }
  // Independent of the reference tests above, so it can add to their finding. It asks only whether
  // an ROI id is set; whether that id names an existing ROI is not looked at here.
  if (inspection.alignment.enabled && !inspection.alignment.alignment_roi_id) {
    report.issue(kAlignmentRoiRequired, "Position alignment is enabled without an alignment ROI.");
  }
}

// Adds lines but no findings, which is why it can run for recipes without a Measure step; the
// judgement is left to check_measurement.
void describe_measurement(const model::RecipeDraft& draft,
                          const std::optional<model::Size>& current, SetupReport& report) {
  const model::ManualMeasurementConfiguration& manual = draft.manual_measurement;
  // The last two numbers overlap: three tools with one switched on read "1 enabled / 3 auto
  // tools", not four tools.
  report.line("Measurement: " + std::to_string(manual.measurements.size()) + " manual, " +
              std::to_string(enabled_tool_count(draft)) + " enabled / " +
              std::to_string(draft.auto_measurement.tools.size()) + " auto tools");
  report.line("Manual tools: " + manual_tools_text(draft));
  report.line("Calibration required: " + std::string(yes_no(manual_needs_calibration(draft))));
  report.line("Calibration available in recipe: " +
              std::string(yes_no(manual.calibration.has_value())));
  report.line("Calibration quality: " + calibration_quality_text(draft, current));
}

// "mm" in any letter case, and nothing else: " mm" is not millimetres.
bool is_millimetre_unit(std::string_view unit) {
  return unit.size() == 2 && base::equals_ignoring_ascii_case(unit, "mm");
}

// Expects an enabled tool; the caller filters. Findings accumulate except at two early returns,
// where the remaining tests would be pointless or would dereference a missing ROI.
void check_enabled_tool(const model::AutoMeasurementTool& tool, const model::RecipeDraft& draft,
                        const std::optional<model::Size>& current, SetupReport& report) {
  const std::string& name = tool.name;
  // The description comes before any test, so a tool that is then rejected is still described. The
  // loop variable is a non-const reference so that each string can be moved out of the temporary
  // vector.
  for (std::string& line : describe_auto_tool_setup(tool, draft, current))
    report.line(std::move(line));
  const std::optional<model::CalibrationInfo>& calibration = draft.manual_measurement.calibration;
  // Judged before the tool type, so even an unsupported tool gets this warning. Calibration
  // belongs to the recipe, so two enabled tools sharing a poor one give two findings, each with
  // its tool's name. Having no calibration is not reported here; it matters only for millimetre
  // limits further down.
  if (calibration) {
    const model::CalibrationQualityResult quality =
        domain::assess_calibration_quality(calibration, current);
    // Other levels pass without a finding. Check and Poor both end as warnings; only the wording
    // tells them apart.
    if (quality.quality == model::CalibrationQualityLevel::Check ||
        quality.quality == model::CalibrationQualityLevel::Poor) {
      report.issue(kAutoCalibrationQualityCheck,
                   "Auto Measurement tool '" + name + "' calibration quality is " +
                       std::string(records::display_name(quality.quality)) + ": " + quality.reason);
    }
  }
  if (tool.tool_type == AutoMeasurementToolType::EdgeAngle) {
    report.issue(kAutoToolNotSupported, "Auto Measurement tool '" + name +
                                            "' uses Automatic Angle, which is not supported.");
    // No later finding could help with a tool type that cannot run, so its ROI and tolerances are
    // not examined.
    return;
  }
  // A disabled ROI counts the same as none. The return also protects the dereference just below.
  if (!tool.search_roi || !tool.search_roi->enabled) {
    report.issue(kAutoSearchRoiMissing,
                 "Auto Measurement tool '" + name + "' has no enabled Search ROI.");
    return;
  }
  const model::AutoMeasurementSearchRoi& roi = *tool.search_roi;
  if (roi.search_area_mode == model::AutoMeasurementSearchAreaMode::FullFrame) {
    report.issue(
        kAutoFullFrameNotSupported,
        "Auto Measurement tool '" + name + "' requests Full Frame search, which is not supported.");
  }
  // Reported only if both places leave the direction open. With the ROI on Any and the tool on
  // Vertical there is no finding, which agrees with the fallback in effective_direction when the
  // tool's lines are written.
  if (tool.tool_type == AutoMeasurementToolType::EdgeDistance &&
      roi.direction == model::AutoMeasurementDirection::Any &&
      tool.direction == model::AutoMeasurementDirection::Any) {
    report.issue(kAutoDirectionRequired,
                 "Auto Measurement tool '" + name + "' requires Horizontal or Vertical direction.");
  }
  // The expected type comes from the auto measurement domain code rather than a second table here,
  // so the check follows it when a tool type changes.
  if (roi.roi_type != domain::auto_measurement::expected_search_roi_type(tool.tool_type)) {
    report.issue(kAutoSearchRoiTypeMismatch,
                 "Auto Measurement tool '" + name + "' Search ROI type does not match the tool.");
  }
  // Limits matter only when the tool is to be judged, so the other modes end here whatever
  // tolerances they hold.
  if (tool.evaluation_mode != model::AutoMeasurementEvaluationMode::ToleranceCheck) return;
  std::vector<const model::AutoMeasurementTolerance*> enabled;
  // Takes the optional by reference because the stored pointer refers into it. A by-value
  // parameter would leave pointers to a destroyed copy; as written they stay valid as long as the
  // tool does.
  const auto collect = [&](const std::optional<model::AutoMeasurementTolerance>& tolerance) {
    if (tolerance && tolerance->enabled) enabled.push_back(&*tolerance);
  };
  // The width and height tool is judged by its own two tolerances and its general one is ignored.
  // Either is enough: width enabled and height disabled collects one entry, so no missing-limit
  // finding follows.
  if (tool.tool_type == AutoMeasurementToolType::RectangleWidthHeight) {
    collect(tool.width_tolerance);
    collect(tool.height_tolerance);
  } else {
    collect(tool.tolerance);
  }
  // Only enabled limits are considered in both branches. Without calibration, a width limit in
  // "MM" beside a height limit in "px" gives the calibration warning, because one millimetre limit
  // suffices; a disabled millimetre limit does not count.
  if (enabled.empty()) {
    report.issue(kAutoToleranceMissing, "Auto Measurement tool '" + name +
                                            "' is set to Tolerance Check without enabled limits.");
  } else if (!calibration &&
             std::ranges::any_of(enabled, [](const model::AutoMeasurementTolerance* tolerance) {
               return is_millimetre_unit(tolerance->unit);
             })) {
    report.issue(kCalibrationRequiredForTolerance,
                 "Tool '" + name +
                     "' can measure pixels, but millimeter tolerance will be Not "
                     "evaluated without calibration.");
  }
}

// Must follow check_inspection, whose findings it consults through the report. It runs only when
// Measure is scheduled.
void check_measurement(const model::RecipeDraft& draft, const std::optional<model::Size>& current,
                       SetupReport& report) {
  const bool has_manual = !draft.manual_measurement.measurements.empty();
  const std::vector<model::AutoMeasurementTool>& tools = draft.auto_measurement.tools;
  if (has_manual) report.line(std::string(kManualNotReplayedLine));
  // Tests whether tools exist, not whether they are enabled. A recipe with one disabled tool skips
  // this failure and falls to the next test, so the two findings cannot both appear.
  if (!has_manual && tools.empty()) {
    report.issue(kMeasurementDefinitionMissing,
                 "Measurement workflow has no manual or enabled Auto Measurement definition.");
  }
  if (!tools.empty() && enabled_tool_count(draft) == 0) {
    // All three conditions are needed: the step is scheduled, the definition is complete, and no
    // inspection failure was reported. Then disabled tools do not stop the recipe from doing
    // useful work, and a line replaces the warning.
    const bool inspection_runnable = schedules(draft, WorkflowStepType::Inspect) &&
                                     inspection_is_complete(draft.inspection) &&
                                     !report.has_failed_inspection_issue();
    if (inspection_runnable) {
      report.line(std::string(kInspectionNotAffectedLine));
    } else {
      report.issue(kAutoToolsDisabled, "No enabled Auto Measurement tools.");
    }
  }
  for (const model::AutoMeasurementTool& tool : tools) {
    // Disabled tools are left out here and show up only in the counts of the measurement line.
    if (tool.enabled) check_enabled_tool(tool, draft, current, report);
  }
  report.line(
      "Workflow executes enabled Auto Measurement tools; batch detail is stored in "
      "batch_tool_results.csv.");
}

// The descriptive line is written for every recipe. The two findings exclude each other, since one
// needs the report disabled and the other enabled.
void check_report(const model::RecipeDraft& draft, SetupReport& report) {
  const model::ReportDefinition& definition = draft.report;
  report.line("Report: " + std::string(definition.enabled ? "enabled" : "disabled") + " | PDF " +
              std::string(enabled_text(definition.include_pdf)) + " | CSV " +
              std::string(enabled_text(definition.include_csv)) + " | annotated image " +
              std::string(enabled_text(definition.include_annotated_image)));
  // A disabled report matters only if a Report step asks for it; the empty-output test below does
  // not look at the steps.
  if (schedules(draft, WorkflowStepType::Report) && !definition.enabled) {
    report.issue(kReportDisabled, "Report step exists, but report output is disabled.");
  }
  if (definition.enabled && !definition.include_pdf && !definition.include_csv &&
      !definition.include_annotated_image) {
    report.issue(kReportOutputEmpty, "Report is enabled without an output format.");
  }
}

// The three tests are independent, so an empty recipe in Draft mode with inspection disabled
// collects all three warnings.
void check_general(const model::RecipeDraft& draft, SetupReport& report) {
  if (draft.mode == model::RecipeMode::Draft) report.issue(kRecipeDraft, "Recipe mode is Draft.");
  if (draft.workflow_steps.empty()) report.issue(kWorkflowEmpty, "Workflow is empty.");
  // Tools count by presence, so a single disabled tool prevents this finding. Inspection counts by
  // its enabled flag, so ROIs drawn in a disabled inspection do not.
  if (draft.manual_measurement.measurements.empty() && draft.auto_measurement.tools.empty() &&
      !draft.inspection.enabled) {
    report.issue(kRecipeDefinitionEmpty,
                 "Recipe has no inspection, manual measurement, or auto measurement definition.");
  }
}

}  // namespace

std::expected<model::RecipeValidationResult, model::CommandError> check_recipe_setup(
    const model::RecipeDraft& draft, const std::optional<model::Size>& current_frame_size) {
  // Leaves before any report exists, so the checks below work only on a recipe that passed content
  // validation.
  if (auto valid = domain::validate_recipe(draft); !valid) return std::unexpected(valid.error());
  SetupReport report;
  check_capture(draft, current_frame_size, report);
  // Inspection is checked ahead of measurement because check_measurement asks the report for
  // inspection failures; swapped, it would find none and could call a failing inspection runnable.
  if (schedules(draft, WorkflowStepType::Inspect)) check_inspection(draft.inspection, report);
  describe_measurement(draft, current_frame_size, report);
  if (schedules(draft, WorkflowStepType::Measure))
    check_measurement(draft, current_frame_size, report);
  check_report(draft, report);
  check_general(draft, report);
  // The move selects the rvalue-only close(), which empties the report into the result.
  return std::move(report).close();
}

}  // namespace kestrum::application
