// The recipe configuration fingerprint: what changes it and what does not.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sample_documents.hpp"
#include "json/parse.hpp"
#include "records/recipe.hpp"
#include "records/recipe_fingerprint.hpp"

namespace kestrum::records {
namespace {

using testing::sample_recipe_draft;

// Compares fingerprints of drafts that differ in one known way with the fingerprint of the sample
// draft. A draft is first turned into a canonical compact text, in which the calibration time is
// zeroed and the selected tool dropped, and the digest is taken from that text. Tests therefore
// look at the text, at the digest or at both. On failure this helper records a test failure and
// returns an empty string, so that the calling test can go on.
std::string fingerprint_of(const model::RecipeDraft& draft) {
  auto fingerprint = fingerprint_recipe(draft);
  EXPECT_TRUE(fingerprint);
  return fingerprint ? *fingerprint : std::string();
}

TEST(RecipeFingerprint, IsSha256OfTheCompactNormalisedDraft) {
  auto draft = sample_recipe_draft();
  std::string fingerprint = fingerprint_of(draft);
  // A SHA-256 digest has 32 bytes, written as two lower-case hex digits each.
  ASSERT_EQ(fingerprint.size(), 64u);
  EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);

  // The canonical text is the compact form with the two normalisations applied.
  auto normalised = draft;
  // Writing through the optional needs a calibration to be there, so the sample draft must keep
  // one.
  normalised.manual_measurement.calibration->created_at_ms = 0;
  normalised.auto_measurement.selected_tool_id.reset();
  EXPECT_EQ(recipe_fingerprint_text(draft), to_json(normalised));
  // The neighbouring members in the searched text tie each match to the right place, since a key
  // such as createdAtMs can occur elsewhere in the draft.
  EXPECT_NE(recipe_fingerprint_text(draft).find(R"("createdAtMs":0}},"autoMeasurement")"), std::string::npos);
  EXPECT_NE(recipe_fingerprint_text(draft).find(R"("selectedToolId":null},"report")"), std::string::npos);
  EXPECT_NE(recipe_fingerprint_text(draft).find(R"("tolerancePlus":1e-7,"toleranceMinus":1e+21,)"),
            std::string::npos);

  // The text and digest of the empty draft are pinned: a writer change that would orphan
  // stored fingerprints shows here.
  model::RecipeDraft empty;
  // Member order, explicit nulls and the difference between 0 and 0.0 are all part of the hashed
  // text; changing any of them gives a different digest for an unchanged recipe.
  EXPECT_EQ(recipe_fingerprint_text(empty),
            R"({"name":"","mode":"draft","description":"","notes":"","workflowSteps":[],)"
            R"("capture":{"enabled":false,"requestedResolution":"","frameSize":{"width":0,"height":0}},)"
            R"("inspection":{"enabled":false,"rois":[],"reference":null,"comparison":{"differenceThresholdPercent":0.0,)"
            R"("pixelThreshold":0,"noiseReductionEnabled":false},"brightnessRule":null,"alignment":{"enabled":false,)"
            R"("alignmentRoiId":null,"maximumSearchRangePixels":0,"minimumScore":0.0,"localRefinementEnabled":false,)"
            R"("localSearchRangePixels":0,"minimumLocalMatchScore":0.0}},"manualMeasurement":{"enabled":false,)"
            R"("measurements":[],"calibration":null},"autoMeasurement":{"tools":[],"selectedToolId":null},)"
            R"("report":{"enabled":false,"includePdf":false,"includeCsv":false,"includeAnnotatedImage":false}})");
  EXPECT_EQ(fingerprint_of(empty), "5302f493c3e47a685e22a7fda08d199d62df1626b9739e6e63580c706bb13d81");
}

TEST(RecipeFingerprint, NormalisedMembersDoNotCount) {
  auto base = sample_recipe_draft();
  const std::string fingerprint = fingerprint_of(base);
  // Each variant starts from the untouched base, so a difference could only come from the one
  // member changed.
  auto other_tool = base;
  other_tool.auto_measurement.selected_tool_id.reset();
  EXPECT_EQ(fingerprint_of(other_tool), fingerprint);
  auto recalibrated = base;
  recalibrated.manual_measurement.calibration->created_at_ms = 1;
  EXPECT_EQ(fingerprint_of(recalibrated), fingerprint);
}

TEST(RecipeFingerprint, IntegerAndFloatSpellingsOfOneValueAgree) {
  auto read = [](std::string_view target) {
    std::string text = to_json(sample_recipe_draft());
    auto at = text.find(R"("targetValue":5.0)");
    EXPECT_NE(at, std::string::npos);
    // The 17 characters replaced are the key with its quotes (13), the colon and 5.0.
    text.replace(at, 17, std::string(R"("targetValue":)") + std::string(target));
    auto value = json::parse(text);
    auto draft = from_owned_value<model::RecipeDraft>(std::move(*value));
    EXPECT_TRUE(draft);
    return draft ? fingerprint_of(*draft) : std::string();
  };
  // The fingerprint is taken from the record, not from the text it was read from. Both spellings
  // become the same double, which is written back as 5.0.
  EXPECT_EQ(read("5"), read("5.0"));
  EXPECT_EQ(read("5"), fingerprint_of(sample_recipe_draft()));
  // Shows that the replaced number does reach the fingerprint; without this the equalities above
  // could hold for a member that is ignored.
  EXPECT_NE(read("5.5"), read("5"));
}

TEST(RecipeFingerprint, EveryOtherChangeCounts) {
  const std::string fingerprint = fingerprint_of(sample_recipe_draft());
  using Change = std::function<void(model::RecipeDraft&)>;
  // The changes index and dereference directly, so the sample needs two workflow steps, two ROIs,
  // a reference, a calibration and a tool whose search ROI has an update time. The threshold
  // 2.5000000000000004 is the next double after 2.5, a difference that survives only if floats are
  // written with full precision.
  const std::pair<const char*, Change> kChanges[] = {
      {"name", [](auto& d) { d.name += " "; }},
      {"description", [](auto& d) { d.description.clear(); }},
      {"notes", [](auto& d) { d.notes = "N/A"; }},
      {"step order", [](auto& d) { std::swap(d.workflow_steps[0], d.workflow_steps[1]); }},
      {"ROI order", [](auto& d) { std::swap(d.inspection.rois[0], d.inspection.rois[1]); }},
      {"reference", [](auto& d) { d.inspection.reference->raw_image_sha256[0] = 'b'; }},
      {"no calibration", [](auto& d) { d.manual_measurement.calibration.reset(); }},
      {"search ROI update time", [](auto& d) { *d.auto_measurement.tools[0].search_roi->updated_at_ms += 1; }},
      {"second tool", [](auto& d) { d.auto_measurement.tools.push_back(d.auto_measurement.tools[0]); }},
      {"report flag", [](auto& d) { d.report.include_csv = true; }},
      {"threshold", [](auto& d) { d.inspection.comparison.difference_threshold_percent = 2.5000000000000004; }},
  };
  for (const auto& [what, change] : kChanges) {
    // A fresh sample for each change keeps the changes from adding up.
    auto draft = sample_recipe_draft();
    change(draft);
    EXPECT_NE(fingerprint_of(draft), fingerprint) << what;
  }
  // Saving again changes only the document around the draft.
  auto saved = testing::sample_recipe();
  // Revision and update time belong to the document and are not in the draft that is hashed, so
  // saving again keeps the fingerprint.
  saved.revision += 1;
  saved.updated_at_ms += 1000;
  EXPECT_EQ(fingerprint_of(saved.draft), fingerprint);
}

}  // namespace
}  // namespace kestrum::records
