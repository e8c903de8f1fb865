// The project content gate: one row per rule over a valid project, in the order the rules run.
// Where a project differs from a recipe (name trimmed before counting, blank ROI ids refused,
// the alignment ROI looked at only while alignment is on) the row says so.
#include <gtest/gtest.h>

#include <limits>

#include "domain/support/expect_rule.hpp"
#include "domain/support/valid_documents.hpp"
#include "domain/validation/validate_project.hpp"

namespace kestrum::domain {
namespace {

using testing::kPasses;
using testing::RuleOutcome;
using Case = testing::RuleCase<model::ProjectDraft>;
using Geometry = model::ManualMeasurementGeometry;

// Runs a table of single changes to a valid project through validate_project and compares each
// answer with the rule code and message the row expects. A row holds a name, a lambda that changes
// the draft in place, and the expected outcome. The test at the end builds a fresh valid draft for
// each row, applies the lambda and hands the result to expect_rule, so rows share no state. Rows
// that break several things at once pin the order of the rules, since the answer names just the
// first one that fails.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

const RuleOutcome kNameTooLong{"project_name_too_long", "Project name must be 120 characters or fewer."};
// The accepted range includes both ends: 0 and 100 pass, while -0.1 and 100.5 get this outcome.
// NaN gets it too, although it is neither below 0 nor above 100, so a check that only rejects
// values outside the limits would let it through.
const RuleOutcome kThreshold{"project_difference_threshold_invalid",
                             "Difference threshold must be between 0% and 100%."};
const RuleOutcome kRoiIdentity{"project_roi_identity_invalid", "Every ROI must have an id and name."};
// Expected both when the optional ROI id is absent and when it holds nothing but spaces. An id
// such as "roi-9" that names no ROI is a different rule with its own code.
const RuleOutcome kAlignmentRequired{"project_alignment_roi_required", "Enabled alignment requires an alignment ROI."};
const RuleOutcome kReferenceInvalid{"project_reference_invalid", "Reference id and raw image path are required."};

// Replaces the geometry of the first measurement and leaves its id and label valid, so the
// identity rule passes and the geometry rule is the one that answers. The draft must already hold
// at least one measurement.
void measure(model::ProjectDraft& d, Geometry geometry) {
  d.manual_measurements[0].geometry = std::move(geometry);
}

// The blank name row uses U+3000, the ideographic space, so blank means more than ASCII spaces
// here. The row with 120 letters and three spaces is 123 characters long and passes because the
// count is taken after trimming.
const Case kCases[] = {
    {"the valid project", [](auto&) {}, kPasses},
    {"blank name", [](auto& d) { d.name = " \u3000 "; }, {"project_name_required", "Project name is required."}},
    {"name of 120 characters and spaces, counted trimmed", [](auto& d) { d.name = std::string(120, 'p') + "   "; },
     kPasses},
    {"name of 121 characters", [](auto& d) { d.name = std::string(121, 'p'); }, kNameTooLong},
    {"no frame height",
     [](auto& d) { d.frame_size.height = 0; },
     {"project_frame_size_invalid", "Project frame size must be greater than zero."}},
    {"threshold 100", [](auto& d) { d.reference_comparison.difference_threshold_percent = 100; }, kPasses},
    {"threshold 0", [](auto& d) { d.reference_comparison.difference_threshold_percent = 0; }, kPasses},
    {"threshold 100.5", [](auto& d) { d.reference_comparison.difference_threshold_percent = 100.5; }, kThreshold},
    {"threshold -0.1", [](auto& d) { d.reference_comparison.difference_threshold_percent = -0.1; }, kThreshold},
    {"NaN threshold", [](auto& d) { d.reference_comparison.difference_threshold_percent = kNaN; }, kThreshold},
    {"alignment score above 1",
     [](auto& d) { d.alignment.minimum_score = 1.5; },
     {"project_alignment_score_invalid", "alignment minimum score must be between 0 and 1."}},
    {"NaN local score",
     [](auto& d) { d.alignment.minimum_local_match_score = kNaN; },
     {"project_alignment_score_invalid", "local alignment minimum score must be between 0 and 1."}},

    {"ROI whose id is one space", [](auto& d) { d.rois[1].id = " "; }, kRoiIdentity},
    {"ROI with a blank name", [](auto& d) { d.rois[1].name = "\n"; }, kRoiIdentity},
    {"second ROI repeating the first id",
     [](auto& d) { d.rois[1].id = "roi-1"; },
     {"project_roi_id_duplicate", "ROI id 'roi-1' is duplicated."}},
    {"ROI past the bottom edge",
     [](auto& d) {
       // The bottom edge lies at 470 + 11 = 481, one pixel past the frame height of 480.
       d.rois[0].rect = {0, 470, 10, 11};
     },
     {"roi_out_of_bounds", "ROI must stay inside the 640 × 480 frame."}},
    {"alignment on, its ROI id of spaces", [](auto& d) { d.alignment.alignment_roi_id = "  "; }, kAlignmentRequired},
    {"alignment on without an ROI id", [](auto& d) { d.alignment.alignment_roi_id.reset(); }, kAlignmentRequired},
    {"alignment on naming no ROI",
     [](auto& d) { d.alignment.alignment_roi_id = "roi-9"; },
     {"project_alignment_roi_missing", "The selected alignment ROI does not exist in this project."}},
    {"alignment off naming no ROI",
     [](auto& d) {
       // With alignment off the id is not looked up among the ROIs, so a dangling one passes. The
       // recipe gate refuses the same state.
       d.alignment.enabled = false;
       d.alignment.alignment_roi_id = "roi-9";
     },
     kPasses},
    {"alignment off with an ROI id of spaces",
     [](auto& d) {
       d.alignment.enabled = false;
       d.alignment.alignment_roi_id = " ";
     },
     kPasses},

    {"reference with a blank raw image path, its hash and frame bad too",
     [](auto& d) {
       // Three rules are broken together; the identity answer shows that the id and path are
       // checked before the hash and the frame size.
       d.reference->raw_image_relative_path = " ";
       d.reference->raw_image_sha256 = "";
       d.reference->frame_size = {1, 1};
     },
     kReferenceInvalid},
    {"reference without an id", [](auto& d) { d.reference->id = ""; }, kReferenceInvalid},
    {"reference hash of 65 digits, its frame bad too",
     [](auto& d) {
       // One digit more than the 64 hex digits of a SHA-256. The frame is wrong as well, so the
       // hash must be checked before the frame; the recipe gate takes these two in the opposite
       // order.
       d.reference->raw_image_sha256 = std::string(65, 'a');
       d.reference->frame_size = {1, 1};
     },
     {"project_reference_hash_invalid", "Reference metadata must contain a valid SHA-256 content identity."}},
    {"reference of another frame",
     [](auto& d) {
       d.reference->frame_size = {1280, 720};
     },
     {"project_reference_frame_mismatch", "Reference frame size must match the project frame size."}},

    {"calibration of another frame with no pixel distance",
     [](auto& d) {
       // Both the frame and the distance are wrong and the frame answers. The next row breaks the
       // distance alone, which shows that its rule is reached once the frame matches.
       d.calibration->frame_size = {1280, 720};
       d.calibration->pixel_distance = 0;
     },
     {"project_calibration_frame_mismatch", "Calibration frame size must match the project frame size."}},
    {"calibration with no pixel distance",
     [](auto& d) { d.calibration->pixel_distance = 0; },
     {"project_calibration_scale_invalid", "Calibration distances and scale must be finite and greater than zero."}},
    {"measurement with a blank id",
     [](auto& d) { d.manual_measurements[0].id = "  "; },
     {"project_measurement_identity_invalid", "Every manual measurement must have an id and label."}},
    {"second measurement repeating the first id",
     [](auto& d) { d.manual_measurements.push_back(testing::valid_line_measurement()); },
     {"project_measurement_id_duplicate", "Manual measurement id 'measurement-1' is duplicated."}},
    {"rectangle 10 wide ending on the right edge",
     [](auto& d) {
       // 630 + 10 = 640 equals the frame width, and a rectangle may end exactly on the edge.
       measure(d, Geometry{Geometry::Rectangle{{630, 0, 10, 10}}});
     },
     kPasses},
    {"rectangle 10 wide one pixel further",
     [](auto& d) {
       // 631 + 10 = 641, one more than the width.
       measure(d, Geometry{Geometry::Rectangle{{631, 0, 10, 10}}});
     },
     {"project_measurement_rectangle_out_of_bounds", "The rectangle measurement exceeds the frame bounds."}},
    {"polygon of two points outside the frame",
     [](auto& d) {
       // Both points also lie outside the 640 × 480 frame, so this outcome needs the point count
       // to be checked before the bounds.
       measure(d, Geometry{Geometry::Polygon{{{900, 900}, {901, 900}}}});
     },
     {"project_polygon_invalid", "A polygon measurement requires at least three points."}},
    {"polygon repeating a point",
     [](auto& d) {
       // Repeated points count towards the minimum of three, so two distinct positions are enough
       // here. The circle geometry, by contrast, refuses duplicates.
       measure(d, Geometry{Geometry::Polygon{{{1, 1}, {1, 1}, {9, 9}}}});
     },
     kPasses},
};

TEST(ProjectContentGate, RulesRunInOrderAndTheFirstFailureAnswers) {
  for (const Case& c : kCases) {
    // Built anew inside the loop, because the lambdas change the draft in place and a draft kept
    // between rows would carry earlier breakage into later ones.
    model::ProjectDraft draft = testing::valid_project_draft();
    c.change(draft);
    testing::expect_rule(validate_project(draft), c.expected, c.name);
  }
}

}  // namespace
}  // namespace kestrum::domain
