// Recipe validation results and execution previews: their texts, the optional nextAction,
// the array forms and the severity sets that differ between the two families.
#include <gtest/gtest.h>

#include "support/record_forms.hpp"
#include "records/recipe_validation.hpp"

namespace kestrum::records {
namespace {

using testing::expect_failures;
using testing::read_failure;
using testing::read_ok;

// Reading and writing differ on purpose of the format: a missing nextAction reads as none, yet
// none is written out as null, so the text that comes back is longer than the one read.
TEST(RecipeValidationRecords, IssueWithoutNextActionReadsAsNoneAndWritesNull) {
  auto issue = read_ok<model::RecipeValidationIssue>(
      R"({"severity":"warning","category":"capture","code":"capture_frame_mismatch","message":"M."})");
  EXPECT_FALSE(issue.next_action);
  EXPECT_EQ(to_json(issue),
            R"({"severity":"warning","category":"capture","code":"capture_frame_mismatch","message":"M.","nextAction":null})");
  // Also accepts a severity given as an object with the variant as its key and null as content,
  // and skips the unknown key other. The result must equal the issue read from the plain text.
  EXPECT_EQ(read_ok<model::RecipeValidationIssue>(
                R"({"severity":{"warning":null},"category":"capture","code":"capture_frame_mismatch","message":"M.","other":1})"),
            issue);
  // Pairs of input and expected message. The array row shows that leaving out the optional last
  // member works in an object but not in an array, which needs all five items.
  expect_failures<model::RecipeValidationIssue>({
      {R"(["warning","capture","c","m"])",
       "invalid length 4, expected struct RecipeValidationIssue with 5 elements"},
      {R"({"severity":"Passed","category":"capture","code":"c","message":"m"})",
       "unknown variant `Passed`, expected one of `passed`, `warning`, `failed`"},
      {R"({"severity":"passed","category":"reports","code":"c","message":"m"})",
       "unknown variant `reports`, expected one of `general`, `capture`, `inspection`, `measurement`, `calibration`, `report`"},
  });
  // Goes through the text reader, which sees both keys. The repeat is refused even though the two
  // values are the same.
  auto duplicated = from_json_slice<model::RecipeValidationIssue>(
      R"({"severity":"passed","severity":"passed","category":"general","code":"c","message":"m"})");
  ASSERT_FALSE(duplicated);
  EXPECT_EQ(duplicated.error().message, "duplicate field `severity`");
}

TEST(RecipeValidationRecords, EmptyIssueListRoundTrips) {
  // A default result already has the severity passed, which the expected text relies on.
  model::RecipeValidationResult result;
  result.summary_lines = {"Ready."};
  EXPECT_EQ(to_json(result), R"({"severity":"passed","issues":[],"summaryLines":["Ready."]})");
  EXPECT_EQ(read_ok<model::RecipeValidationResult>(to_json(result)), result);
  // An empty list has to be written out: a missing summaryLines is an error and is not read as an
  // empty list.
  EXPECT_EQ(read_failure<model::RecipeValidationResult>(R"({"severity":"passed","issues":[]})"),
            "missing field `summaryLines`");
}

TEST(RecipeExecutionPreviewRecords, StepsHaveNoDefaultsAndTheirOwnSeverities) {
  // 4294967295 is 2^32 - 1, the largest u32. The text is compact and in the writer's member order,
  // so it can be compared with the output byte for byte.
  constexpr std::string_view kStep =
      R"({"stepIndex":4294967295,"stepType":"inspect","title":"Inspect","detailLines":["2 ROIs"],"severity":"blocked","statusText":"Blocked"})";
  auto step = read_ok<model::RecipeExecutionPreviewStep>(kStep);
  EXPECT_EQ(step.step_index, 4294967295u);
  EXPECT_EQ(to_json(step), kStep);
  // The two index rows sit just outside the u32 range on either side: 4294967296 is one too many
  // and -1 one too few.
  expect_failures<model::RecipeExecutionPreviewStep>({
      {R"({"stepIndex":0,"stepType":"inspect","title":"t","detailLines":[],"severity":"ready"})",
       "missing field `statusText`"},
      {R"({"stepIndex":4294967296,"stepType":"inspect","title":"t","detailLines":[],"severity":"ready","statusText":"s"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"stepIndex":-1,"stepType":"inspect","title":"t","detailLines":[],"severity":"ready","statusText":"s"})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"stepIndex":0,"stepType":"inspection","title":"t","detailLines":[],"severity":"ready","statusText":"s"})",
       "unknown variant `inspection`, expected one of `capture`, `inspect`, `measure`, `report`"},
  });
  // passed is a valid severity for a validation result but not for a preview, which has ready and
  // blocked in its place. Sharing one enum between the two would break this row.
  expect_failures<model::RecipeExecutionPreview>({
      {R"({"severity":"passed","steps":[],"summaryLines":[]})",
       "unknown variant `passed`, expected one of `ready`, `warning`, `blocked`"},
      {R"(["ready",[]])", "invalid length 2, expected struct RecipeExecutionPreview with 3 elements"},
  });
  // Pins the defaults: ready, with both lists empty but still written.
  model::RecipeExecutionPreview preview;
  EXPECT_EQ(to_json(preview), R"({"severity":"ready","steps":[],"summaryLines":[]})");
  EXPECT_EQ(read_ok<model::RecipeExecutionPreview>(to_json(preview)), preview);
}

}  // namespace
}  // namespace kestrum::records
