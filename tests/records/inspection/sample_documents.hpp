// Fully populated recipe and project documents built in code: every optional member set,
// every list non-empty, floats with fractions, texts that need escapes.
#pragma once

#include "model/project.hpp"
#include "model/recipe.hpp"

namespace kestrum::records::testing {

// Shared by the recipe and the project sample, so a change here alters both round trips.
inline model::ReferenceAsset sample_reference() {
  model::ReferenceAsset asset;
  asset.id = "reference-7";
  asset.created_at_ms = 1700000000123;
  // The quotes inside the name force the writers to escape them and the readers to undo it.
  asset.camera_name = "USB Cam \"A\"";
  asset.requested_resolution = "1280x720";
  asset.frame_size = {1280, 720};
  asset.raw_image_relative_path = "reference-7/reference_raw.jpg";
  // 64 characters is the length of a SHA-256 digest in hexadecimal. The text is a filler, not
  // computed from an image.
  asset.raw_image_sha256 = std::string(64, 'a');
  asset.annotated_image_relative_path = "reference-7/reference_annotated.jpg";
  asset.metadata_relative_path = "reference-7/reference_meta.json";
  asset.rois = {{"roi-1", "Left", {10, 20, 30, 40}, true}};
  return asset;
}

inline model::CalibrationInfo sample_calibration() {
  // The numbers fit together: the points (10, 10) and (110, 10) lie 100 pixels apart, and 5.0 /
  // 100.0 gives the 0.05.
  return {{10, 10}, {110, 10}, 0.05, 5.0, 100.0, {1280, 720}, 1700000000999};
}

// Uses five geometry kinds, so the list mixes differently shaped entries. The three circle points
// lie on one circle: (0, 5), (5, 0) and (10, 5) are each 5 away from (5, 5).
inline std::vector<model::ManualMeasurementDefinition> sample_measurements() {
  using G = model::ManualMeasurementGeometry;
  return {
      {"m-1", "Length", G{G::Line{{1, 2}, {3, 4}}}},
      {"m-2", "Box", G{G::Rectangle{{5, 6, 7, 8}}}},
      {"m-3", "Angle", G{G::Angle{{1, 1}, {2, 2}, {3, 1}}}},
      {"m-4", "Hole", G{G::Circle{{0, 5}, {5, 0}, {10, 5}}}},
      {"m-5", "Outline", G{G::Polygon{{{0, 0}, {9, 0}, {9, 9}}}}},
  };
}

inline model::AutoMeasurementTool sample_tool() {
  model::AutoMeasurementTool tool;
  tool.id = "tool-1";
  tool.name = "Gap\tA";
  tool.tool_type = model::AutoMeasurementToolType::Gap;
  tool.enabled = true;
  // The region repeats the id of the tool that holds it. Its polarity differs from the tool's own
  // one below, so a reader that took one for the other would fail the comparison.
  tool.search_roi = model::AutoMeasurementSearchRoi{
      "sr-1", "Search", model::AutoMeasurementSearchRoiType::EdgeDistance, {100, 100, 200, 50},
      model::AutoMeasurementDirection::Vertical, model::AutoMeasurementEdgePolarity::DarkToLight, true,
      model::AutoMeasurementSearchAreaMode::SearchRoi, "tool-1", 1700000000001, 1700000000002};
  tool.edge_settings = {40, true, 64, 0.25, 3};
  tool.direction = model::AutoMeasurementDirection::Vertical;
  tool.polarity = model::AutoMeasurementEdgePolarity::LightToDark;
  tool.evaluation_mode = model::AutoMeasurementEvaluationMode::ToleranceCheck;
  // The five numbers differ from one another, so members swapped while reading show up as a
  // mismatch.
  tool.tolerance = model::AutoMeasurementTolerance{
      true, model::AutoMeasurementToleranceMode::TargetPlusMinus, 5.0, 0.1, 0.2, 4.5, 5.5, "mm"};
  // Leaves three numbers unset, which brings absent values inside a present tolerance into the
  // round trip.
  tool.width_tolerance = model::AutoMeasurementTolerance{
      false, model::AutoMeasurementToleranceMode::MinMax, std::nullopt, std::nullopt, std::nullopt, 1.0, 2.0, "px"};
  // Covers number texts that are easy to get wrong: a tiny and a huge exponent, a negative limit
  // and a zero that must stay a float.
  tool.height_tolerance = model::AutoMeasurementTolerance{
      true, model::AutoMeasurementToleranceMode::MinMax, 3.25, 1e-7, 1e21, -1.5, 0.0, "mm"};
  return tool;
}

inline model::RecipeDraft sample_recipe_draft() {
  model::RecipeDraft draft;
  // The two escapes are the UTF-8 bytes of one accented e. A hex escape takes in as many hex
  // digits as follow, so this works because the next letter is t; a letter from a to f would need
  // the literal split.
  draft.name = "Line 3 \xc3\xa9tiquette";
  draft.mode = model::RecipeMode::Mixed;
  draft.description = "Checks the label\nand the gap.";
  draft.notes = "n/a";
  // Capture stands twice and Report comes first, so the comparison fails if a reader sorts the
  // steps or drops repeats.
  draft.workflow_steps = {model::WorkflowStepType::Report, model::WorkflowStepType::Capture,
                          model::WorkflowStepType::Inspect, model::WorkflowStepType::Capture,
                          model::WorkflowStepType::Measure};
  draft.capture = {true, "1280x720", {1280, 720}};
  draft.inspection.enabled = true;
  draft.inspection.rois = {{"roi-1", "Left", {10, 20, 30, 40}, true}, {"roi-2", "Right", {300, 20, 30, 40}, false}};
  draft.inspection.reference = sample_reference();
  draft.inspection.comparison = {2.5, 35, true};
  draft.inspection.brightness_rule = model::BrightnessInspectionSettings{20, 230, 1.5};
  // Names the first region of the list above. The non-finite test overwrites minimum_score in this
  // group with infinity.
  draft.inspection.alignment = {true, std::string("roi-1"), 48, 0.6, true, 6, 0.55};
  draft.manual_measurement = {true, sample_measurements(), sample_calibration()};
  draft.auto_measurement.tools = {sample_tool()};
  // Must stay equal to the id set in sample_tool for the selection to point at a tool in the list.
  draft.auto_measurement.selected_tool_id = "tool-1";
  draft.report = {true, true, false, true};
  return draft;
}

inline model::RecipeDocument sample_recipe() {
  return {1, "recipe-0b8f", 4, 1700000000000, 1700000005000, "1.0.4", sample_recipe_draft()};
}

inline model::ProjectDocument sample_project() {
  model::ProjectDraft draft;
  draft.name = "Project \"P\"";
  draft.mode = model::ProjectMode::Basic;
  draft.requested_resolution = "1280x720";
  draft.frame_size = {1280, 720};
  draft.rois = {{"roi-1", "Left", {10, 20, 30, 40}, true}};
  draft.reference = sample_reference();
  draft.reference_comparison = {7.5, 12, false};
  draft.brightness_rule = model::BrightnessInspectionSettings{0, 255, 100.0};
  // The counterpart of the recipe's alignment: no region id, zeros and false values, so an absent
  // text is covered as well as a present one.
  draft.alignment = {false, std::nullopt, 0, 0.0, false, 0, 1.0};
  draft.calibration = sample_calibration();
  draft.manual_measurements = sample_measurements();
  draft.has_auto_measurement = true;
  draft.notes = "first";
  // The values are given by position, so a member added in the middle of the struct would shift
  // them. The draft is moved because it is not used again.
  return {1, "project-9c1d", 2, 1700000000000, 1700000002000, std::move(draft)};
}

}  // namespace kestrum::records::testing
