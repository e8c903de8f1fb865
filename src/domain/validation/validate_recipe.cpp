// The recipe name counts as stored, untrimmed (unlike a project's); an inspection ROI needs
// only a non-empty id and name, a manual measurement a non-blank one. The alignment ROI must
// exist even while alignment is off. Calibration and measurement geometry answer their shared
// "project_" codes for recipes too.
#include "domain/validation/validate_recipe.hpp"

#include <string>
#include <unordered_set>

#include "base/hex.hpp"
#include "base/trim_white_space.hpp"
#include "base/utf8.hpp"
#include "domain/roi/validate_roi.hpp"
#include "domain/validation/content_failure.hpp"
#include "domain/validation/validate_auto_measurement_tool.hpp"
#include "domain/validation/validate_manual_measurements.hpp"
#include "domain/validation/validate_search_roi_rect.hpp"
#include "domain/validation/validate_unit_score.hpp"

namespace kestrum::domain {
namespace {

using Result = std::expected<void, model::CommandError>;

// Collects the ROI ids while checking them, and the alignment ROI is then looked up in that set.
// The lookup must therefore follow the loop.
Result validate_inspection(const model::InspectionDefinition& inspection, std::uint32_t w, std::uint32_t h) {
  std::unordered_set<std::string> roi_ids;
  for (const model::NamedRoi& roi : inspection.rois) {
    if (roi.id.empty() || roi.name.empty()) {
      return content_failure("recipe_roi_identity_invalid", "Every inspection ROI must have an id and name.");
    }
    if (!roi_ids.insert(roi.id).second) {
      return content_failure("recipe_roi_id_duplicate", "Inspection ROI id '" + roi.id + "' is duplicated.");
    }
    // Asked only when there is a ROI to place, because a recipe with capture disabled may have a
    // zero frame size. It comes before validate_roi, which would otherwise report such a ROI as
    // out of bounds instead of naming the missing frame size.
    if (w == 0 || h == 0) return std::unexpected(recipe_frame_size_required_error());
    if (auto inside = validate_roi(roi.rect, w, h); !inside) return inside;
  }
  const model::AlignmentSettings& alignment = inspection.alignment;
  // No selected alignment ROI is accepted, whether alignment is on or off; a project with
  // alignment on demands one.
  if (alignment.alignment_roi_id && !roi_ids.contains(*alignment.alignment_roi_id)) {
    return content_failure("recipe_alignment_roi_missing", "The selected alignment ROI does not exist.");
  }
  if (auto score = validate_unit_score(kAlignmentScoreLabel, alignment.minimum_score); !score) return score;
  if (auto score = validate_unit_score(kLocalAlignmentScoreLabel, alignment.minimum_local_match_score); !score) {
    return score;
  }
  if (const auto& reference = inspection.reference) {
    // Compared even when the recipe has a zero frame size, in which case a reference with a real
    // size fails here. The size is tested before the hash, the reverse of the project check.
    if (reference->frame_size != model::Size{w, h}) {
      return content_failure("recipe_reference_frame_mismatch",
                             "Reference frame size must match the recipe capture frame size.");
    }
    if (!base::is_sha256_hex(reference->raw_image_sha256)) {
      return content_failure("recipe_reference_hash_invalid",
                             "Reference metadata must contain a valid SHA-256 content identity.");
    }
  }
  return {};
}

// Both id sets live here so that they span all tools of the recipe; the tool check fills them as
// it goes. Tool ids and Search ROI ids are kept apart, so a Search ROI may carry the same id as a
// tool.
Result validate_auto_measurement(const model::AutoMeasurementConfiguration& auto_measurement, std::uint32_t w,
                                 std::uint32_t h) {
  std::unordered_set<std::string> tool_ids;
  std::unordered_set<std::string> search_roi_ids;
  for (const model::AutoMeasurementTool& tool : auto_measurement.tools) {
    if (auto checked = validate_auto_measurement_tool(tool, w, h, tool_ids, search_roi_ids); !checked) return checked;
  }
  // Has to wait for the end of the loop, since the selected tool may be any in the list. With no
  // tools, any selection fails; no selection passes.
  if (auto_measurement.selected_tool_id && !tool_ids.contains(*auto_measurement.selected_tool_id)) {
    return content_failure("recipe_selected_tool_missing", "The selected auto measurement tool does not exist.");
  }
  return {};
}

}  // namespace

// Only the draft is checked; other parts of the document play no role in the answer.
Result validate_recipe(const model::RecipeDocument& recipe) {
  return validate_recipe(recipe.draft);
}

// Runs from the name and capture through inspection and manual measurements to the automatic
// tools, and stops at the first failure. Later parts may be invalid too when an earlier one is
// reported.
Result validate_recipe(const model::RecipeDraft& draft) {
  if (base::is_blank(draft.name)) return content_failure("recipe_name_required", "Recipe name is required.");
  // Spaces around the name use up the limit here: 119 letters between two spaces count as 121 and
  // fail, while a project with that name passes.
  if (base::count_code_points(draft.name) > kMaximumDocumentNameCharacters) {
    return content_failure("recipe_name_too_long", "Recipe name must be 120 characters or fewer.");
  }
  const std::uint32_t w = draft.capture.frame_size.width;
  const std::uint32_t h = draft.capture.frame_size.height;
  // With capture disabled a zero size gets through. Parts that need a frame then fail by their own
  // rules, such as an inspection ROI or a measurement point, which cannot lie inside an empty
  // frame.
  if (draft.capture.enabled && (w == 0 || h == 0)) {
    return content_failure("recipe_frame_size_invalid", "Enabled capture requires a valid frame size.");
  }
  if (auto checked = validate_inspection(draft.inspection, w, h); !checked) return checked;
  const model::ManualMeasurementConfiguration& manual = draft.manual_measurement;
  // The "recipe" prefix reaches only the identity and duplicate codes.
  if (auto checked = validate_manual_measurements("recipe", manual.calibration, manual.measurements, w, h); !checked) {
    return checked;
  }
  return validate_auto_measurement(draft.auto_measurement, w, h);
}

}  // namespace kestrum::domain
