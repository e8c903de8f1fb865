// Shared facts and lines of the recipe checks (see recipe_setup_facts.hpp).
#include "application/workflow/recipe_setup_facts.hpp"

#include <algorithm>
#include <array>

#include "base/trim_white_space.hpp"
#include "domain/manual_measurement/assess_calibration_quality.hpp"
#include "domain/reference_inspection/run_reference_inspection.hpp"
#include "domain/text/format_number.hpp"
#include "records/enum_texts.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::application {

bool schedules(const model::RecipeDraft& draft, model::WorkflowStepType type) {
  return std::ranges::find(draft.workflow_steps, type) != draft.workflow_steps.end();
}

// Counts by the enabled flag alone; whether a tool could really run is not looked at here.
std::size_t enabled_tool_count(const model::RecipeDraft& draft) {
  return static_cast<std::size_t>(std::ranges::count_if(
      draft.auto_measurement.tools, [](const model::AutoMeasurementTool& t) { return t.enabled; }));
}

bool inspection_is_complete(const model::InspectionDefinition& inspection) {
  return inspection.enabled && !inspection.rois.empty() && inspection.reference.has_value();
}

// Each branch needs both its step and its content: enabled tools without a measure step do not
// count, nor does an inspect step whose inspection lacks a reference. One such pair is enough.
bool has_runnable_branch(const model::RecipeDraft& draft) {
  return (schedules(draft, model::WorkflowStepType::Measure) && enabled_tool_count(draft) > 0) ||
         (schedules(draft, model::WorkflowStepType::Inspect) &&
          inspection_is_complete(draft.inspection));
}

// One measurement that is not an angle is enough. Without measurements the answer is false, since
// any_of finds nothing in an empty list.
bool manual_needs_calibration(const model::RecipeDraft& draft) {
  return std::ranges::any_of(
      draft.manual_measurement.measurements, [](const model::ManualMeasurementDefinition& m) {
        return !std::holds_alternative<model::ManualMeasurementGeometryAngle>(m.geometry.value);
      });
}

std::string size_text(model::Size size) {
  return std::to_string(size.width) + std::string(kTimes) + std::to_string(size.height);
}

std::string requested_resolution_text(const model::CaptureDefinition& capture) {
  // The trimmed view still points into the capture definition, so the return makes a string of its
  // own from it.
  const std::string_view trimmed = base::trim_white_space(capture.requested_resolution);
  return trimmed.empty() ? "Not available" : std::string(trimmed);
}

std::string current_frame_size_line(const std::optional<model::Size>& current_frame_size) {
  return "Current frame size: " +
         (current_frame_size ? size_text(*current_frame_size) : "Not available");
}

namespace {

std::string_view available(bool present) {
  return present ? "Available" : "Missing";
}

bool present_and_not_blank(const std::optional<std::string>& text) {
  return text && !base::is_blank(*text);
}

}  // namespace

// Judges only the stored paths: "Available" means that a path is not blank, not that the file
// exists. Without a reference all three parts read "Missing".
std::string reference_assets_text(const model::InspectionDefinition& inspection) {
  const std::optional<model::ReferenceAsset>& reference = inspection.reference;
  const bool raw = reference && !base::is_blank(reference->raw_image_relative_path);
  const bool annotated =
      reference && present_and_not_blank(reference->annotated_image_relative_path);
  const bool metadata = reference && present_and_not_blank(reference->metadata_relative_path);
  return "raw " + std::string(available(raw)) + " | annotated " +
         std::string(available(annotated)) + " | metadata " + std::string(available(metadata));
}

std::string alignment_text(const model::AlignmentSettings& alignment) {
  // The text shows the clamped range, not the stored one, so a value beyond the engine's limits
  // appears as the limit itself. The global range is bounded on both sides, the local one only
  // from above, so a local range of 0 stays 0.
  const std::uint32_t global =
      std::clamp(alignment.maximum_search_range_pixels, domain::kSmallestGlobalSearchRange,
                 domain::kLargestGlobalSearchRange);
  const std::uint32_t local =
      std::min(alignment.local_search_range_pixels, domain::kLargestLocalSearchRange);
  return std::string(enabled_text(alignment.enabled)) + " | global \u00b1" +
         std::to_string(global) + " px @ " + domain::format_fixed(alignment.minimum_score, 2) +
         " | local " + std::string(enabled_text(alignment.local_refinement_enabled)) + " \u00b1" +
         std::to_string(local) + " px @ " +
         domain::format_fixed(alignment.minimum_local_match_score, 2);
}

unsigned effective_pixel_threshold(const model::ReferenceComparisonSettings& comparison) {
  return comparison.pixel_threshold == 0 ? 1U : comparison.pixel_threshold;
}

std::string manual_tools_text(const model::RecipeDraft& draft) {
  // Indexed by the geometry variant's alternative index, so kManualMeasurementVariants must list
  // its entries in the order of the alternatives and cover them all; otherwise a kind gets
  // another's name or the index runs past the array.
  std::array<bool, records::kManualMeasurementVariants.size()> seen{};
  std::string text;
  for (const model::ManualMeasurementDefinition& measurement :
       draft.manual_measurement.measurements) {
    const std::size_t kind = measurement.geometry.value.index();
    // Measurements with the indexes 2, 0, 2 give the names of 2 and then 0; the third is passed
    // over.
    if (seen[kind]) continue;
    seen[kind] = true;
    if (!text.empty()) text += " | ";
    text += records::kManualMeasurementVariants[kind].name;
  }
  return text.empty() ? "None" : text;
}

std::string calibration_quality_text(const model::RecipeDraft& draft,
                                     const std::optional<model::Size>& frame_size) {
  // The frame size is handed on even when absent, so the assessment itself decides what a missing
  // frame means for the quality and its reason.
  const model::CalibrationQualityResult quality =
      domain::assess_calibration_quality(draft.manual_measurement.calibration, frame_size);
  return std::string(records::display_name(quality.quality)) + " - " + quality.reason;
}

// These three return views of string literals, which live as long as the program, so a caller may
// keep them without a copy.
std::string_view on_off(bool value) {
  return value ? "On" : "Off";
}
std::string_view enabled_text(bool value) {
  return value ? "Enabled" : "Disabled";
}
std::string_view yes_no(bool value) {
  return value ? "Yes" : "No";
}

}  // namespace kestrum::application
