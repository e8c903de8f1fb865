// A recipe and a project that pass every content rule and use every part the rules read (ROIs
// with alignment, a reference, a calibration, manual measurements, tools with Search ROIs and
// tolerances), so each test case breaks exactly one rule.
#pragma once

#include <string>

#include "model/project.hpp"
#include "model/recipe.hpp"

namespace kestrum::testing {

// Shared by the capture settings, the reference, the calibration and the project. The rules
// compare these sizes with each other, so a test that changes one of them creates a mismatch.
inline constexpr model::Size kValidFrame{640, 480};

// The image path starts with the reference's own id, so a test that changes the id has to change
// the path too if the two are to agree. The checksum has the 64 hex digits of a SHA-256 value but
// belongs to no real image.
inline model::ReferenceAsset valid_reference() {
  model::ReferenceAsset reference;
  reference.id = "reference-0123";
  reference.created_at_ms = 1700000000000;
  reference.frame_size = kValidFrame;
  reference.raw_image_relative_path = "reference-0123/reference_raw.jpg";
  reference.raw_image_sha256 = std::string(64, 'c');
  return reference;
}

// The numbers agree with each other: the points lie 100 pixels apart, and 100 × 0.1 mm per pixel
// gives the real distance of 10 mm.
inline model::CalibrationInfo valid_calibration() {
  return {{10, 10}, {110, 10}, 0.1, 10.0, 100.0, kValidFrame, 1700000000000};
}

// Both end points are distinct and inside kValidFrame. Pass another id when a document needs more
// than one measurement, so that ids stay unique.
inline model::ManualMeasurementDefinition valid_line_measurement(std::string id = "measurement-1") {
  using G = model::ManualMeasurementGeometry;
  return {std::move(id), "Length", G{G::Line{{1, 2}, {300, 200}}}};
}

// Takes separate ids for the tool and its Search ROI, so a test can make either one collide
// without touching the other.
inline model::AutoMeasurementTool valid_tool(const std::string& id, const std::string& search_id) {
  model::AutoMeasurementTool tool;
  tool.id = id;
  tool.name = "Tool " + id;
  tool.tool_type = model::AutoMeasurementToolType::Width;
  tool.enabled = true;
  // The rectangle ends at (300, 150), inside kValidFrame. The tool's id is repeated within the
  // Search ROI as its link back to the tool; a test that renames the tool must change both places.
  tool.search_roi = model::AutoMeasurementSearchRoi{search_id,
                                                    "Search " + id,
                                                    model::AutoMeasurementSearchRoiType::EdgeDistance,
                                                    {100, 100, 200, 50},
                                                    model::AutoMeasurementDirection::Horizontal,
                                                    model::AutoMeasurementEdgePolarity::Any,
                                                    true,
                                                    model::AutoMeasurementSearchAreaMode::SearchRoi,
                                                    id,
                                                    std::nullopt,
                                                    std::nullopt};
  tool.edge_settings = {30, false, 64, 0.25, 3};
  tool.direction = model::AutoMeasurementDirection::Horizontal;
  // The two tolerances cover both modes, and each fills just the values its mode uses: target 5.0
  // with 0.1 either way and no limits here, then limits 1.0 and 2.0 without a target below.
  tool.tolerance = model::AutoMeasurementTolerance{
      true, model::AutoMeasurementToleranceMode::TargetPlusMinus, 5.0, 0.1, 0.1, std::nullopt, std::nullopt, "mm"};
  tool.width_tolerance = model::AutoMeasurementTolerance{
      true, model::AutoMeasurementToleranceMode::MinMax, std::nullopt, std::nullopt, std::nullopt, 1.0, 2.0, "mm"};
  return tool;
}

// Builds a new draft on every call, so a test may change its copy freely without affecting other
// cases.
inline model::RecipeDraft valid_recipe_draft() {
  model::RecipeDraft draft;
  draft.name = "Bracket A";
  draft.mode = model::RecipeMode::Mixed;
  // The resolution text and the size state the same 640 × 480; change them together.
  draft.capture = {true, "640 x 480", kValidFrame};
  draft.inspection.enabled = true;
  // The second ROI ends exactly at the frame's corner (580 + 60 = 640, 420 + 60 = 480), so the
  // valid document also proves that the far edge is allowed.
  draft.inspection.rois = {{"roi-1", "Left hole", {10, 10, 50, 50}, true},
                           {"roi-2", "Right hole", {580, 420, 60, 60}, false}};
  draft.inspection.reference = valid_reference();
  draft.inspection.comparison = {5.0, 30, true};
  // Alignment names its ROI by id, so "roi-1" must remain in the list above; removing or renaming
  // that ROI breaks this reference as well.
  draft.inspection.alignment = {true, "roi-1", 40, 0.6, true, 8, 0.5};
  draft.manual_measurement.enabled = true;
  draft.manual_measurement.measurements = {valid_line_measurement()};
  draft.manual_measurement.calibration = valid_calibration();
  draft.auto_measurement.tools = {valid_tool("tool-1", "search-1"), valid_tool("tool-2", "search-2")};
  // Selects the second tool, so a lookup that stops at the first one would not accept this draft.
  draft.auto_measurement.selected_tool_id = "tool-2";
  draft.report = {true, true, true, false};
  return draft;
}

// Wraps the valid draft in document data. Id and revision are parameters for tests that need
// several documents or a later revision; both time stamps are equal, as for a document never
// updated.
inline model::RecipeDocument valid_recipe_document(std::string id = "recipe-a", std::uint64_t revision = 1) {
  model::RecipeDocument document;
  document.recipe_id = std::move(id);
  document.revision = revision;
  document.created_at_ms = 1700000000000;
  document.updated_at_ms = 1700000000000;
  document.software_version = "1.0.4";
  document.draft = valid_recipe_draft();
  return document;
}

// Mirrors the recipe draft for the parts both documents share, with the same ROIs, alignment and
// calibration, but has its own frame size field and no tools.
inline model::ProjectDraft valid_project_draft() {
  model::ProjectDraft draft;
  draft.name = "Line 3 housing";
  draft.mode = model::ProjectMode::Mixed;
  draft.frame_size = kValidFrame;
  draft.rois = {{"roi-1", "Left hole", {10, 10, 50, 50}, true}, {"roi-2", "Right hole", {580, 420, 60, 60}, false}};
  draft.reference = valid_reference();
  draft.reference_comparison = {5.0, 30, true};
  draft.alignment = {true, "roi-1", 40, 0.6, true, 8, 0.5};
  draft.calibration = valid_calibration();
  draft.manual_measurements = {valid_line_measurement()};
  // The spaces at both ends are deliberate: they reveal any step that trims the notes.
  draft.notes = "  kept as written  ";
  return draft;
}

inline model::ProjectDocument valid_project_document(std::string id = "project-a", std::uint64_t revision = 1) {
  model::ProjectDocument document;
  document.project_id = std::move(id);
  document.revision = revision;
  document.created_at_ms = 1700000000000;
  document.updated_at_ms = 1700000000000;
  document.draft = valid_project_draft();
  return document;
}

}  // namespace kestrum::testing
