// Unlike a recipe, the name counts after trimming, ROI ids and names must not be blank, and
// the alignment ROI is only looked at while alignment is on.
#include "domain/validation/validate_project.hpp"

#include <string>
#include <unordered_set>

#include "base/hex.hpp"
#include "base/trim_white_space.hpp"
#include "base/utf8.hpp"
#include "domain/roi/validate_roi.hpp"
#include "domain/validation/any_roi_has_id.hpp"
#include "domain/validation/content_failure.hpp"
#include "domain/validation/validate_manual_measurements.hpp"
#include "domain/validation/validate_recipe.hpp"
#include "domain/validation/validate_unit_score.hpp"

namespace kestrum::domain {
namespace {

using Result = std::expected<void, model::CommandError>;

// Both alignment scores fail with this one code; the label passed along with it tells them apart.
constexpr std::string_view kScoreCode = "project_alignment_score_invalid";

Result validate_settings(const model::ProjectDraft& draft) {
  const double threshold = draft.reference_comparison.difference_threshold_percent;
  // Negated so that NaN, for which both comparisons are false, fails. The ends 0 and 100 pass.
  if (!(threshold >= 0.0 && threshold <= 100.0)) {
    return content_failure("project_difference_threshold_invalid", "Difference threshold must be between 0% and 100%.");
  }
  // The scores are checked even while alignment is off, unlike the alignment ROI.
  if (auto score = validate_unit_score(kScoreCode, kAlignmentScoreLabel, draft.alignment.minimum_score); !score) {
    return score;
  }
  return validate_unit_score(kScoreCode, kLocalAlignmentScoreLabel, draft.alignment.minimum_local_match_score);
}

// ROIs are checked in list order, each for identity, uniqueness and then position. The alignment
// ROI comes last, when the list it refers to is known to hold only usable, unique ids. An empty
// list passes as long as alignment is off.
Result validate_rois(const model::ProjectDraft& draft, std::uint32_t w, std::uint32_t h) {
  std::unordered_set<std::string> ids;
  for (const model::NamedRoi& roi : draft.rois) {
    if (base::is_blank(roi.id) || base::is_blank(roi.name)) {
      return content_failure("project_roi_identity_invalid", "Every ROI must have an id and name.");
    }
    if (!ids.insert(roi.id).second)
      return content_failure("project_roi_id_duplicate", "ROI id '" + roi.id + "' is duplicated.");
    if (auto inside = validate_roi(roi.rect, w, h); !inside) return inside;
  }
  const model::AlignmentSettings& alignment = draft.alignment;
  if (alignment.enabled) {
    // The test for presence must stay first, as the blank test dereferences the optional. A blank
    // id gets its own code here; it could not match any ROI, since those ids are non-blank by now.
    if (!alignment.alignment_roi_id || base::is_blank(*alignment.alignment_roi_id)) {
      return content_failure("project_alignment_roi_required", "Enabled alignment requires an alignment ROI.");
    }
    if (!any_roi_has_id(draft.rois, *alignment.alignment_roi_id)) {
      return content_failure("project_alignment_roi_missing",
                             "The selected alignment ROI does not exist in this project.");
    }
  }
  return {};
}

// Looks only at the metadata: the hash is tested for its form, and the image itself is neither
// opened nor hashed.
Result validate_reference(const model::ReferenceAsset& reference, std::uint32_t w, std::uint32_t h) {
  if (base::is_blank(reference.id) || base::is_blank(reference.raw_image_relative_path)) {
    return content_failure("project_reference_invalid", "Reference id and raw image path are required.");
  }
  if (!base::is_sha256_hex(reference.raw_image_sha256)) {
    return content_failure("project_reference_hash_invalid",
                           "Reference metadata must contain a valid SHA-256 content identity.");
  }
  if (reference.frame_size != model::Size{w, h}) {
    return content_failure("project_reference_frame_mismatch",
                           "Reference frame size must match the project frame size.");
  }
  return {};
}

}  // namespace

// The order decides which error is answered when several rules are broken. The frame size has to
// be settled before the ROIs, the reference and the measurements, which are all held against it.
Result validate_project(const model::ProjectDraft& draft) {
  if (base::is_blank(draft.name)) return content_failure("project_name_required", "Project name is required.");
  // Counts code points after trimming, not bytes: with the limit of 120 given in the message, 120
  // letters "ä" pass although they take 240 bytes in UTF-8, and spaces around the name do not
  // count.
  if (base::count_code_points(base::trim_white_space(draft.name)) > kMaximumDocumentNameCharacters) {
    return content_failure("project_name_too_long", "Project name must be 120 characters or fewer.");
  }
  const std::uint32_t w = draft.frame_size.width;
  const std::uint32_t h = draft.frame_size.height;
  // Without this rule a zero-sized frame would show up later as a misleading out-of-bounds error
  // for the first ROI.
  if (w == 0 || h == 0)
    return content_failure("project_frame_size_invalid", "Project frame size must be greater than zero.");
  if (auto checked = validate_settings(draft); !checked) return checked;
  if (auto checked = validate_rois(draft, w, h); !checked) return checked;
  // A project without a reference is valid.
  if (draft.reference) {
    if (auto checked = validate_reference(*draft.reference, w, h); !checked) return checked;
  }
  // The last rule, so its answer is the answer of the whole check.
  return validate_manual_measurements("project", draft.calibration, draft.manual_measurements, w, h);
}

}  // namespace kestrum::domain
