// The recipe content gate: one row per rule, each breaking one thing of a valid recipe, in
// the order the rules run (an earlier rule wins where two are broken).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/support/expect_rule.hpp"
#include "domain/support/valid_documents.hpp"
#include "domain/validation/validate_recipe.hpp"

namespace kestrum::domain {
namespace {

using testing::kPasses;
using testing::RuleOutcome;
using Case = testing::RuleCase<model::RecipeDraft>;
using Geometry = model::ManualMeasurementGeometry;

// Feeds changed copies of a valid recipe to validate_recipe and checks the code and message of the
// first rule that fails. The table runs from the name and capture frame through ROIs, alignment,
// reference and manual measurements to the auto measurement tools and the selected tool. Small
// helpers reach into the draft: one strips everything that depends on a frame, two pick a tool.
// The loop at the end applies each row to its own fresh document, so a row must set up all the
// breakage it needs.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Used with both signs. A minimum of minus infinity is still below the maximum, so the order check
// alone would accept it and only a test for finiteness refuses it.
const double kInfinity = std::numeric_limits<double>::infinity();

// Capture off, 0 × 0, and nothing that needs a frame.
void strip_to_frameless(model::RecipeDraft& d) {
  // The parts below go with the frame because each one would otherwise fail a rule: ROIs,
  // calibration and measurements are placed in the frame, and the reference must match its size.
  d.capture = {false, "", {0, 0}};
  d.inspection.rois.clear();
  // The ROI list has just been emptied, and the recipe gate refuses an id that names no ROI even
  // while alignment is off.
  d.inspection.alignment.alignment_roi_id.reset();
  d.inspection.reference.reset();
  d.manual_measurement.calibration.reset();
  d.manual_measurement.measurements.clear();
  // A full-frame tool does not have its rectangle checked against the frame, so the Search ROIs
  // can stay. Each tool must have one, since the loop dereferences it without asking.
  for (auto& tool : d.auto_measurement.tools)
    tool.search_roi->search_area_mode = model::AutoMeasurementSearchAreaMode::FullFrame;
}

// Returns a reference into the draft, so a row's assignment changes the recipe under test and not
// a copy. The draft must hold at least one tool.
model::AutoMeasurementTool& tool1(model::RecipeDraft& d) {
  return d.auto_measurement.tools[0];
}
// The second tool serves the duplicate rows and those which show that checks reach past the first
// tool; the draft must hold two.
model::AutoMeasurementTool& tool2(model::RecipeDraft& d) {
  return d.auto_measurement.tools[1];
}

const RuleOutcome kFrameRequired{"recipe_frame_size_required", "ROI definitions require a capture frame size."};
// The size in the message is the capture frame of the valid recipe. An ROI whose edge overflows 32
// bits has the same code but another message, so this constant does not fit that row.
const RuleOutcome kOutsideFrame{"roi_out_of_bounds", "ROI must stay inside the 640 × 480 frame."};
// The local match score shares this code but is named in its own message, so its row spells the
// outcome out.
const RuleOutcome kAlignmentScore{"recipe_alignment_score_invalid", "alignment minimum score must be between 0 and 1."};
// The ratio range is half open: 0 and 0.49 pass, while 0.5, -0.01 and NaN are refused. Both point
// counts must be at least 1.
const RuleOutcome kEdgeSettings{
    "recipe_edge_settings_invalid",
    "Edge settings require positive point counts and an edge band ratio between 0 and 0.5."};
// A valid hash is exactly 64 hex digits in either case: 64 times F passes, while 63 digits, or 63
// digits followed by g, do not.
const RuleOutcome kHashInvalid{"recipe_reference_hash_invalid",
                               "Reference metadata must contain a valid SHA-256 content identity."};
// One code covers several tolerance faults, and the message tells them apart: this one for the
// target form, the next for bad limits, and a third, written in its row, for a missing limit.
const RuleOutcome kTargetInvalid{"recipe_tolerance_invalid",
                                 "Target ± tolerance requires a finite target and non-negative plus/minus values."};
const RuleOutcome kLimitsInvalid{"recipe_tolerance_invalid",
                                 "Min/Max tolerance requires finite limits with minimum not greater than maximum."};

// Rows follow the order of the rules, so a new row belongs next to its rule. Names are counted
// untrimmed here: 120 letters and one space make 121 characters and are refused, where the project
// gate would accept them.
const Case kCases[] = {
    {"the valid recipe", [](auto&) {}, kPasses},
    {"name of spaces", [](auto& d) { d.name = "   "; }, {"recipe_name_required", "Recipe name is required."}},
    {"empty name", [](auto& d) { d.name = ""; }, {"recipe_name_required", "Recipe name is required."}},
    {"name of 120 characters", [](auto& d) { d.name = std::string(120, 'x'); }, kPasses},
    {"name of 120 three-byte characters",
     [](auto& d) {
       // The valid name is cleared first so that it does not add to the count. The loop then gives
       // 120 characters in 360 bytes of UTF-8, which passes only if characters are counted and not
       // bytes.
       d.name.clear();
       for (int i = 0; i < 120; ++i) d.name += "\u914D";
     },
     kPasses},
    {"name of 121 characters",
     [](auto& d) { d.name = std::string(121, 'x'); },
     {"recipe_name_too_long", "Recipe name must be 120 characters or fewer."}},
    {"name of 120 characters and a space, counted untrimmed",
     [](auto& d) { d.name = std::string(120, 'x') + " "; },
     {"recipe_name_too_long", "Recipe name must be 120 characters or fewer."}},
    {"enabled capture without a width",
     [](auto& d) { d.capture.frame_size.width = 0; },
     {"recipe_frame_size_invalid", "Enabled capture requires a valid frame size."}},
    {"capture off at 0 × 0 with nothing placed", strip_to_frameless, kPasses},
    {"capture off at 0 × 0 and one ROI",
     [](auto& d) {
       // Stripping comes first, since it empties the ROI list. The one ROI added afterwards is
       // then the sole thing that needs a frame.
       strip_to_frameless(d);
       d.inspection.rois = {{"roi-1", "A", {0, 0, 10, 10}, false}};
     },
     kFrameRequired},
    {"capture off at 0 × 0 and a Search ROI searching inside itself",
     [](auto& d) {
       // The strip sets every tool to full frame, so the second tool is switched back after it.
       // Its rectangle then needs a frame although the recipe has no inspection ROI.
       strip_to_frameless(d);
       tool2(d).search_roi->search_area_mode = model::AutoMeasurementSearchAreaMode::SearchRoi;
     },
     kFrameRequired},

    {"ROI without a name",
     [](auto& d) { d.inspection.rois[1].name = ""; },
     {"recipe_roi_identity_invalid", "Every inspection ROI must have an id and name."}},
    {"ROI whose id is one space", [](auto& d) { d.inspection.rois[1].id = " "; }, kPasses},
    {"second ROI repeating the first id",
     [](auto& d) { d.inspection.rois[1].id = "roi-1"; },
     {"recipe_roi_id_duplicate", "Inspection ROI id 'roi-1' is duplicated."}},
    {"ROI 4 pixels wide",
     [](auto& d) {
       // One pixel under the minimum width of 5; the height of 10 is enough, so a single short
       // side is refused.
       d.inspection.rois[0].rect = {0, 0, 4, 10};
     },
     {"roi_too_small", "ROI must be at least 5 × 5 pixels."}},
    {"ROI past the right edge",
     [](auto& d) {
       // The right edge lies at 600 + 41 = 641, one past the width of 640.
       d.inspection.rois[0].rect = {600, 0, 41, 10};
     },
     kOutsideFrame},
    {"ROI ending on the right and bottom edges",
     [](auto& d) {
       // 590 + 50 = 640 and 430 + 50 = 480, so both edges touch the frame limits exactly, which is
       // allowed.
       d.inspection.rois[0].rect = {590, 430, 50, 50};
     },
     kPasses},
    {"ROI whose right edge overflows 32 bits",
     [](auto& d) {
       // 4294967290 + 10 is 4294967300, which wraps to 4 in 32 bits and would look as if it lay
       // inside the frame. The sum has to be checked for overflow before it is compared.
       d.inspection.rois[0].rect = {4294967290u, 0, 10, 10};
     },
     {"roi_out_of_bounds", "ROI exceeds the frame bounds."}},

    {"alignment ROI that does not exist, alignment off",
     [](auto& d) {
       // Switching alignment off does not excuse a dangling id in a recipe. The project gate
       // passes the same change.
       d.inspection.alignment.enabled = false;
       d.inspection.alignment.alignment_roi_id = "roi-9";
     },
     {"recipe_alignment_roi_missing", "The selected alignment ROI does not exist."}},
    {"scores 0 and 1",
     [](auto& d) {
       // Each field takes one end of the range, so the row shows that 0 and 1 are both allowed.
       d.inspection.alignment.minimum_score = 0;
       d.inspection.alignment.minimum_local_match_score = 1;
     },
     kPasses},
    {"score just above 1", [](auto& d) { d.inspection.alignment.minimum_score = 1.0000001; }, kAlignmentScore},
    {"negative score", [](auto& d) { d.inspection.alignment.minimum_score = -0.01; }, kAlignmentScore},
    {"NaN score", [](auto& d) { d.inspection.alignment.minimum_score = kNaN; }, kAlignmentScore},
    {"NaN local score",
     [](auto& d) { d.inspection.alignment.minimum_local_match_score = kNaN; },
     {"recipe_alignment_score_invalid", "local alignment minimum score must be between 0 and 1."}},

    {"reference of another frame, its hash bad too",
     [](auto& d) {
       // The height is off by one and the hash is malformed too; the frame is reported, so it is
       // compared before the hash.
       d.inspection.reference->frame_size = {640, 481};
       d.inspection.reference->raw_image_sha256 = "x";
     },
     {"recipe_reference_frame_mismatch", "Reference frame size must match the recipe capture frame size."}},
    {"reference hash in upper case", [](auto& d) { d.inspection.reference->raw_image_sha256 = std::string(64, 'F'); },
     kPasses},
    {"reference hash of 63 digits", [](auto& d) { d.inspection.reference->raw_image_sha256 = std::string(63, 'a'); },
     kHashInvalid},
    {"reference hash with a non-hex digit",
     [](auto& d) { d.inspection.reference->raw_image_sha256 = std::string(63, 'a') + "g"; }, kHashInvalid},
    {"reference without a hash", [](auto& d) { d.inspection.reference->raw_image_sha256.clear(); }, kHashInvalid},

    {"calibration point outside the frame",
     [](auto& d) {
       // A point needs a pixel of its own, so x runs from 0 to 639 and 640 is already outside. A
       // rectangle may still end at 640, because its far edge is not a pixel it covers.
       d.manual_measurement.calibration->point2 = {640, 10};
     },
     {"project_point_out_of_bounds", "Point (640, 10) must stay inside the 640 × 480 frame."}},
    {"measurement whose id is one space",
     [](auto& d) { d.manual_measurement.measurements[0].id = " "; },
     {"recipe_measurement_identity_invalid", "Every manual measurement must have an id and label."}},
    {"measurement with a blank label",
     [](auto& d) { d.manual_measurement.measurements[0].label = "\t"; },
     {"recipe_measurement_identity_invalid", "Every manual measurement must have an id and label."}},
    {"second measurement repeating the first id",
     [](auto& d) { d.manual_measurement.measurements.push_back(testing::valid_line_measurement()); },
     {"recipe_measurement_id_duplicate", "Manual measurement id 'measurement-1' is duplicated."}},
    {"measurement circle with two equal points",
     [](auto& d) {
       // The first two of the three points are equal and the third differs, so a single repeated
       // pair is enough to be refused.
       d.manual_measurement.measurements[0].geometry = Geometry{Geometry::Circle{{1, 1}, {1, 1}, {5, 9}}};
     },
     {"project_measurement_geometry_invalid", "The circle measurement contains duplicate points."}},

    {"tool without a name",
     [](auto& d) { tool1(d).name = ""; },
     {"recipe_auto_tool_identity_invalid", "Every auto measurement tool must have an id and name."}},
    {"second tool repeating the first id",
     [](auto& d) { tool2(d).id = "tool-1"; },
     {"recipe_auto_tool_id_duplicate", "Auto measurement tool id 'tool-1' is duplicated."}},
    {"no maximum edge points", [](auto& d) { tool1(d).edge_settings.maximum_edge_points = 0; }, kEdgeSettings},
    {"no minimum points per band", [](auto& d) { tool1(d).edge_settings.minimum_edge_points_per_band = 0; },
     kEdgeSettings},
    {"band ratio 0", [](auto& d) { tool1(d).edge_settings.edge_band_ratio = 0; }, kPasses},
    {"band ratio 0.49", [](auto& d) { tool1(d).edge_settings.edge_band_ratio = 0.49; }, kPasses},
    {"band ratio 0.5", [](auto& d) { tool1(d).edge_settings.edge_band_ratio = 0.5; }, kEdgeSettings},
    {"negative band ratio", [](auto& d) { tool1(d).edge_settings.edge_band_ratio = -0.01; }, kEdgeSettings},
    {"NaN band ratio", [](auto& d) { tool1(d).edge_settings.edge_band_ratio = kNaN; }, kEdgeSettings},
    {"Search ROI id of spaces",
     [](auto& d) { tool1(d).search_roi->id = "  "; },
     {"recipe_search_roi_identity_invalid", "Every Search ROI must have an id."}},
    {"second tool's Search ROI repeating the first one's id",
     [](auto& d) { tool2(d).search_roi->id = "search-1"; },
     {"recipe_search_roi_id_duplicate", "Search ROI id 'search-1' is duplicated."}},
    {"Search ROI linked to the other tool, named by its name",
     [](auto& d) { tool1(d).search_roi->linked_tool_id = "tool-2"; },
     {"recipe_search_roi_link_invalid", "Search ROI 'Search tool-1' is not linked to its tool."}},
    {"Search ROI outside the frame",
     [](auto& d) {
       // The right edge would be 630 + 20 = 650. The tool of the valid recipe searches inside its
       // Search ROI, so the rectangle counts.
       tool1(d).search_roi->rect = {630, 0, 20, 20};
     },
     kOutsideFrame},
    {"full-frame Search ROI outside the frame",
     [](auto& d) {
       // The same rectangle as in the row above now passes, because in full-frame mode it is not
       // held against the frame.
       tool1(d).search_roi->rect = {630, 0, 20, 20};
       tool1(d).search_roi->search_area_mode = model::AutoMeasurementSearchAreaMode::FullFrame;
     },
     kPasses},
    {"disabled tolerance with no unit",
     [](auto& d) {
       // The unit is required of an enabled tolerance alone; the next row blanks it with the
       // tolerance still on and is refused.
       tool1(d).tolerance->enabled = false;
       tool1(d).tolerance->unit = "";
     },
     kPasses},
    {"enabled tolerance with a blank unit",
     [](auto& d) { tool1(d).tolerance->unit = " "; },
     {"recipe_tolerance_unit_required", "Enabled tolerance requires a unit."}},
    {"target tolerance without a target", [](auto& d) { tool1(d).tolerance->target_value.reset(); }, kTargetInvalid},
    {"target tolerance with a negative minus", [](auto& d) { tool1(d).tolerance->tolerance_minus = -0.1; },
     kTargetInvalid},
    {"target tolerance with an infinite plus", [](auto& d) { tool1(d).tolerance->tolerance_plus = kInfinity; },
     kTargetInvalid},
    {"min-max tolerance without a maximum",
     [](auto& d) { tool1(d).width_tolerance->maximum_value.reset(); },
     {"recipe_tolerance_invalid", "Min/Max tolerance requires both limits."}},
    {"min-max tolerance with the minimum above the maximum",
     [](auto& d) { tool1(d).width_tolerance->minimum_value = 2.5; }, kLimitsInvalid},
    {"min-max tolerance with an infinite limit", [](auto& d) { tool1(d).width_tolerance->minimum_value = -kInfinity; },
     kLimitsInvalid},
    {"min-max tolerance with equal limits", [](auto& d) { tool1(d).width_tolerance->minimum_value = 2.0; }, kPasses},
    {"tolerance checked before the height tolerance",
     [](auto& d) {
       // The height tolerance is copied from the width one first, so that there is a value whose
       // maximum can be removed. That fault alone would give the message about both limits; the
       // missing target is reported instead, so the plain tolerance is checked earlier.
       tool1(d).height_tolerance = tool1(d).width_tolerance;
       tool1(d).height_tolerance->maximum_value.reset();
       tool1(d).tolerance->target_value.reset();
     },
     kTargetInvalid},

    {"selected tool that does not exist",
     [](auto& d) { d.auto_measurement.selected_tool_id = "tool-9"; },
     {"recipe_selected_tool_missing", "The selected auto measurement tool does not exist."}},
    {"selected tool missing, checked after every tool",
     [](auto& d) {
       // The fault sits in the last tool, so its answer shows that the selected id is looked up
       // after all tools have been checked, not after the first.
       d.auto_measurement.selected_tool_id = "tool-9";
       tool2(d).edge_settings.maximum_edge_points = 0;
     },
     kEdgeSettings},
};

TEST(RecipeContentGate, RulesRunInOrderAndTheFirstFailureAnswers) {
  for (const Case& c : kCases) {
    // The validator takes the whole document while the rows change just its draft, so everything
    // around the draft stays valid.
    model::RecipeDocument recipe = testing::valid_recipe_document();
    c.change(recipe.draft);
    testing::expect_rule(validate_recipe(recipe), c.expected, c.name);
  }
}

}  // namespace
}  // namespace kestrum::domain
