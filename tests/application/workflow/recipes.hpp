// Recipes of the workflow tests built in code: a complete mixed recipe that passes content
// validation and every setup check on a 1280 × 720 frame, and the parts to vary it with.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/auto_measurement/runner.hpp"
#include "model/recipe.hpp"
#include "model/recipe_validation.hpp"

namespace kestrum::application::testing {

using model::AutoMeasurementToolType;
using model::WorkflowStepType;

// The recipe's capture, reference and calibration sizes all default to this one value. The text
// "1280x720" is written out separately in reference_asset and complete_recipe, so a new frame size
// has to be changed there as well.
inline constexpr model::Size kFrame{1280, 720};
// Sixty-four hex digits. Runner tests expect this exact text back as the run's
// reference_content_sha256, whatever pixels they pass as the reference.
inline constexpr const char* kReferenceSha256 =
    "3a7bd3e2360a3d29eea436fcfb7e44c735d117c42d1c1835420b6b9942dd4f1b";

// The rectangle reads as x, y, width, height: {400, 300, 80, 80} covers columns 400 to 479 and
// rows 300 to 379.
inline model::NamedRoi named_roi(std::string id, std::string name, model::Roi rect) {
  return model::NamedRoi{std::move(id), std::move(name), rect, false};
}

// Only frame_size follows the argument; the requested resolution text and the paths stay the same
// for any frame.
inline model::ReferenceAsset reference_asset(model::Size frame = kFrame) {
  model::ReferenceAsset reference;
  reference.id = "reference-1";
  reference.created_at_ms = 1'700'000'000'000;
  reference.camera_name = "Line camera";
  reference.requested_resolution = "1280x720";
  reference.frame_size = frame;
  reference.raw_image_relative_path = "reference-1/reference_raw.jpg";
  reference.raw_image_sha256 = kReferenceSha256;
  reference.annotated_image_relative_path = "reference-1/reference_annotated.jpg";
  reference.metadata_relative_path = "reference-1/reference_meta.json";
  return reference;
}

// A 200-pixel calibration line on the frame: quality good at that frame size.
inline model::CalibrationInfo calibration(double pixel_distance = 200.0,
                                          model::Size frame = kFrame) {
  // The numbers agree with each other: the points lie 200 pixels apart and 0.05 × 200 = 10.0.
  // Another pixel_distance changes that one field and leaves the points and the ratio alone.
  return model::CalibrationInfo{{100, 100}, {300, 100},       0.05, 10.0, pixel_distance,
                                frame,      1'700'000'000'000};
}

// An enabled, measure-only tool with an enabled Search ROI of the type it needs and edge
// settings the engine uses as they are.
inline model::AutoMeasurementTool tool(std::string id, std::string name,
                                       AutoMeasurementToolType type, model::Roi rect) {
  model::AutoMeasurementTool t;
  // Copied rather than moved, because the id is read again below for the ROI's id, name and link.
  t.id = id;
  t.name = std::move(name);
  t.tool_type = type;
  t.enabled = true;
  model::AutoMeasurementSearchRoi roi;
  roi.id = "search-" + id;
  roi.name = "Search " + id;
  // Taken from the engine's own mapping at the moment of the call. A test that changes tool_type
  // afterwards keeps the old ROI type, which is how the circle case below gets its mismatch.
  roi.roi_type = domain::auto_measurement::expected_search_roi_type(type);
  roi.rect = rect;
  roi.direction = model::AutoMeasurementDirection::Horizontal;
  roi.polarity = model::AutoMeasurementEdgePolarity::Any;
  roi.enabled = true;
  // The link repeats the tool's id, so whoever copies a tool under a new id has to rewrite this
  // field too.
  roi.linked_tool_id = id;
  t.search_roi = roi;
  t.edge_settings = model::AutoMeasurementEdgeSettings{30, false, 200, 0.25, 8};
  t.direction = model::AutoMeasurementDirection::Horizontal;
  return t;
}

// Fills only the target fields and leaves minimum and maximum unset. The deviations are given as
// positive amounts: 3.0 with 0.1 and 0.1 stands for 2.9 to 3.1. The caller must also set the
// tool's evaluation_mode to ToleranceCheck.
inline model::AutoMeasurementTolerance target_tolerance(double target, double plus, double minus,
                                                        std::string unit) {
  model::AutoMeasurementTolerance tolerance;
  tolerance.enabled = true;
  tolerance.mode = model::AutoMeasurementToleranceMode::TargetPlusMinus;
  tolerance.target_value = target;
  tolerance.tolerance_plus = plus;
  tolerance.tolerance_minus = minus;
  tolerance.unit = std::move(unit);
  return tolerance;
}

// The counterpart with absolute limits; target, plus and minus stay unset. With the unit "px" it
// can be used in a recipe that has no calibration.
inline model::AutoMeasurementTolerance min_max_tolerance(double minimum, double maximum,
                                                         std::string unit) {
  model::AutoMeasurementTolerance tolerance;
  tolerance.enabled = true;
  tolerance.mode = model::AutoMeasurementToleranceMode::MinMax;
  tolerance.minimum_value = minimum;
  tolerance.maximum_value = maximum;
  tolerance.unit = std::move(unit);
  return tolerance;
}

inline model::ManualMeasurementDefinition manual_line(std::string id) {
  model::ManualMeasurementDefinition m;
  m.id = id;
  m.label = "Length " + id;
  m.geometry.value = model::ManualMeasurementGeometryLine{{10, 10}, {60, 10}};
  return m;
}

// The three points make a right angle at (60, 10), with both legs 50 pixels long.
inline model::ManualMeasurementDefinition manual_angle(std::string id) {
  model::ManualMeasurementDefinition m;
  m.id = id;
  m.label = "Angle " + id;
  m.geometry.value = model::ManualMeasurementGeometryAngle{{10, 10}, {60, 10}, {60, 60}};
  return m;
}

// Mixed, workflow capture → inspect → measure → report, capture and reference of the frame,
// two ROIs, a calibrated width tool judged in millimetres, PDF and CSV reports.
inline model::RecipeDocument complete_recipe() {
  model::RecipeDocument document;
  document.recipe_id = "recipe-0123456789abcdef0123456789abcdef";
  // Runner tests expect this revision back in the run result as recipe_revision.
  document.revision = 4;
  document.created_at_ms = 1'700'000'000'000;
  document.updated_at_ms = 1'700'000'100'000;
  document.software_version = "1.0.4";
  // A reference, not a copy, so the assignments below land in the document that is returned.
  model::RecipeDraft& draft = document.draft;
  draft.name = "Bracket A";
  draft.mode = model::RecipeMode::Mixed;
  draft.workflow_steps = {WorkflowStepType::Capture, WorkflowStepType::Inspect,
                          WorkflowStepType::Measure, WorkflowStepType::Report};
  // This size must match the frame size of the reference and of the calibration; the case
  // CaptureOfAnotherSize moves all three together.
  draft.capture = {true, "1280x720", kFrame};
  draft.inspection.enabled = true;
  // Both rectangles also fit 640 × 480, the second ending at column 480 and row 380, so a case can
  // shrink the capture without pushing a ROI out of bounds.
  draft.inspection.rois = {named_roi("roi-1", "Label", {100, 100, 200, 120}),
                           named_roi("roi-2", "Hole", {400, 300, 80, 80})};
  draft.inspection.reference = reference_asset();
  draft.inspection.comparison = {2.5, 25, true};
  // Switched off and without a ROI of its own. Enabling it and nothing else is enough to give
  // alignment_roi_required.
  draft.inspection.alignment = {false, std::nullopt, 40, 0.6, false, 8, 0.5};
  // Needed by the tolerance in millimetres below; without it the setup check reports
  // calibration_required_for_tolerance.
  draft.manual_measurement.calibration = calibration();
  model::AutoMeasurementTool width =
      tool("tool-w", "Bar width", AutoMeasurementToolType::Width, {80, 100, 100, 40});
  // The optional search ROI can be dereferenced here because tool() fills it for every type.
  width.search_roi->polarity = model::AutoMeasurementEdgePolarity::DarkToLight;
  width.edge_settings = {30, true, 400, 0.25, 8};
  width.evaluation_mode = model::AutoMeasurementEvaluationMode::ToleranceCheck;
  width.tolerance = target_tolerance(3.0, 0.1, 0.1, "mm");
  // The list holds a copy, so later changes have to go through first_tool, not through width.
  draft.auto_measurement.tools = {width};
  // In order: report enabled, PDF, CSV, annotated image.
  draft.report = {true, true, true, false};
  return document;
}

// Needs at least one tool, since front() on an empty vector is undefined. The reference also ends
// its life when the list is cleared or reallocated.
inline model::AutoMeasurementTool& first_tool(model::RecipeDraft& d) {
  return d.auto_measurement.tools.front();
}

// One change of the complete recipe and the setup findings it gives, in order.
struct DraftCase {
  const char* name;
  // Expects an unchanged complete recipe: several changes dereference optionals that other changes
  // reset, so they are not meant to be chained.
  std::function<void(model::RecipeDraft&)> change;
  // The full expected list, so an extra finding counts as much as a missing one.
  std::vector<std::string> codes;
};

// A draft for each code of the setup check (on a 1280 × 720 frame) but the reference hash,
// which content validation refuses first.
inline std::vector<DraftCase> one_draft_per_issue_code() {
  return {
      {"CaptureDisabled", [](auto& d) { d.capture.enabled = false; }, {"capture_disabled"}},
      {"CaptureOfAnotherSize",
       [](auto& d) {
         // Moving all three sizes keeps the recipe consistent in itself; what remains is its
         // disagreement with the 1280 × 720 frame.
         d.capture.frame_size = {640, 480};
         d.inspection.reference->frame_size = {640, 480};
         d.manual_measurement.calibration->frame_size = {640, 480};
       },
       {"capture_frame_mismatch", "auto_calibration_quality_check"}},
      {"InspectionDisabled",
       [](auto& d) { d.inspection.enabled = false; },
       {"inspection_disabled"}},
      {"NoInspectionRoi", [](auto& d) { d.inspection.rois.clear(); }, {"inspection_roi_missing"}},
      {"NoReference",
       [](auto& d) { d.inspection.reference.reset(); },
       {"inspection_reference_missing"}},
      {"BlankRawImagePath",
       [](auto& d) { d.inspection.reference->raw_image_relative_path = " \u3000"; },
       {"inspection_reference_asset_missing"}},
      {"NoAnnotatedImage",
       [](auto& d) { d.inspection.reference->annotated_image_relative_path.reset(); },
       {"inspection_reference_bundle_incomplete"}},
      {"AlignmentWithoutRoi",
       [](auto& d) { d.inspection.alignment.enabled = true; },
       {"alignment_roi_required"}},
      {"NoMeasurementDefinition",
       [](auto& d) { d.auto_measurement.tools.clear(); },
       {"measurement_definition_missing"}},
      {"ToolsDisabledWithoutInspectStep",
       [](auto& d) {
         // The Inspect step has to go as well: beside a runnable inspection, a disabled tool gives
         // no warning.
         first_tool(d).enabled = false;
         d.workflow_steps = {WorkflowStepType::Measure};
       },
       {"auto_tools_disabled"}},
      {"ShortCalibrationLine",
       [](auto& d) { d.manual_measurement.calibration->pixel_distance = 50.0; },
       {"auto_calibration_quality_check"}},
      {"EdgeAngleToolIsOnlyUnsupported",
       [](auto& d) {
         // The search ROI and tolerance are removed too, yet one code is expected: an unsupported
         // tool is not also reported for what it lacks.
         first_tool(d).tool_type = AutoMeasurementToolType::EdgeAngle;
         first_tool(d).search_roi.reset();
         first_tool(d).tolerance.reset();
       },
       {"auto_tool_not_supported"}},
      {"NoSearchRoi",
       [](auto& d) { first_tool(d).search_roi.reset(); },
       {"auto_search_roi_missing"}},
      {"FullFrameSearch",
       [](auto& d) {
         first_tool(d).search_roi->search_area_mode =
             model::AutoMeasurementSearchAreaMode::FullFrame;
       },
       {"auto_full_frame_not_supported"}},
      {"EdgeDistanceWithoutDirection",
       [](auto& d) {
         // tool() sets a horizontal direction on both the tool and its ROI, so the case clears
         // both.
         first_tool(d).tool_type = AutoMeasurementToolType::EdgeDistance;
         first_tool(d).direction = model::AutoMeasurementDirection::Any;
         first_tool(d).search_roi->direction = model::AutoMeasurementDirection::Any;
       },
       {"auto_direction_required"}},
      {"CircleToolInAnEdgeRoi",
       [](auto& d) { first_tool(d).tool_type = AutoMeasurementToolType::CircleDiameter; },
       {"auto_search_roi_type_mismatch"}},
      {"ToleranceCheckWithoutLimits",
       [](auto& d) { first_tool(d).tolerance->enabled = false; },
       {"auto_tolerance_missing"}},
      {"MillimetresWithoutCalibration",
       [](auto& d) { d.manual_measurement.calibration.reset(); },
       {"calibration_required_for_tolerance"}},
      {"ReportStepWithReportDisabled",
       [](auto& d) { d.report.enabled = false; },
       {"report_disabled"}},
      {"ReportWithoutOutputEvenWithoutItsStep",
       [](auto& d) {
         // Enabled with every output off. pop_back drops the Report step, which is last in the
         // complete recipe, to show that this finding does not depend on the step.
         d.report = {true, false, false, false};
         d.workflow_steps.pop_back();
       },
       {"report_output_empty"}},
      {"DraftMode", [](auto& d) { d.mode = model::RecipeMode::Draft; }, {"recipe_draft"}},
      {"EmptyWorkflow", [](auto& d) { d.workflow_steps.clear(); }, {"workflow_empty"}},
      {"NothingDefined",
       [](auto& d) {
         // With Capture as the only step, the codes for a disabled inspection and a missing
         // measurement definition do not join the expected one.
         d.auto_measurement.tools.clear();
         d.inspection.enabled = false;
         d.workflow_steps = {WorkflowStepType::Capture};
       },
       {"recipe_definition_empty"}},
  };
}

// Drafts that content validation refuses, each with the code of the rule that refuses it.
struct RefusedDraft {
  const char* code;
  std::function<void(model::RecipeDraft&)> change;
};

inline std::vector<RefusedDraft> drafts_refused_by_content_validation() {
  // Each change breaks one rule of the otherwise valid complete recipe. The last one shortens the
  // hash from 64 digits to 63.
  return {
      {"recipe_name_too_long", [](auto& d) { d.name = std::string(121, 'n'); }},
      // A ROI outside its own capture size, whatever the current frame.
      {"roi_out_of_bounds",
       [](auto& d) {
         // Columns run to 1200 + 200 = 1400, past the width of 1280, while rows end at 150 and
         // fit, so only the horizontal extent breaks the rule.
         d.inspection.rois[0].rect = {1200, 100, 200, 50};
       }},
      {"recipe_edge_settings_invalid",
       [](auto& d) { d.auto_measurement.tools[0].edge_settings.edge_band_ratio = 0.5; }},
      // The content gate refuses a bad hash before the setup check could report it.
      {"recipe_reference_hash_invalid",
       [](auto& d) { d.inspection.reference->raw_image_sha256.pop_back(); }},
  };
}

// Keeps the order and any repeats of the issues; a result without issues gives an empty list.
inline std::vector<std::string> codes_of(const model::RecipeValidationResult& result) {
  std::vector<std::string> codes;
  for (const auto& issue : result.issues) codes.push_back(issue.code);
  return codes;
}

// Matches a whole line exactly; a line that merely contains the text does not count.
inline bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::ranges::find(lines, line) != lines.end();
}

}  // namespace kestrum::application::testing
