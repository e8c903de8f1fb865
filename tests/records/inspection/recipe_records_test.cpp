// Recipe records: the draft and its definitions in their read and written forms, the save
// request, the list entry, and "recipe.json" through the schemaVersion gate.
#include <gtest/gtest.h>

#include <string>

#include "support/record_forms.hpp"
#include "sample_documents.hpp"
#include "records/document.hpp"
#include "records/recipe.hpp"

namespace kestrum::records {
namespace {

using testing::expect_failures;
using testing::read_failure;
using testing::read_ok;

// The smallest draft the tests share: reference, brightnessRule, calibration and selectedToolId
// are absent, and several nested records use their array form. Most cases are made by swapping an
// exact substring, so a change of spelling or spacing here also has to be made in their search
// strings.
constexpr std::string_view kDraft =
    R"({"name":"R","mode":"draft","description":"","notes":"","workflowSteps":[],)"
    R"("capture":{"enabled":false,"requestedResolution":"","frameSize":{"width":0,"height":0}},)"
    R"("inspection":{"enabled":false,"rois":[],"comparison":[5,30,false],)"
    R"("alignment":[false,null,0,0.5,false,0,0.5]},)"
    R"("manualMeasurement":{"enabled":false,"measurements":[]},"autoMeasurement":{"tools":[]},)"
    R"("report":[false,false,false,false]})";

// Swaps the first occurrence only, so the search text must be long enough to hit the intended
// member. A text that is not found fails the test through EXPECT_NE, as ASSERT_NE cannot be used
// in a function that returns a value. The npos check then keeps std::string::replace from
// throwing, and the caller gets the input unchanged.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Puts a draft into a complete version 1 document. schemaVersion comes first because the gate
// cases replace it together with the opening brace.
std::string document_with(std::string_view draft) {
  return R"({"schemaVersion":1,"recipeId":"recipe-1","revision":3,"createdAtMs":1,"updatedAtMs":2,)"
         R"("softwareVersion":"1.0.4","draft":)" +
         std::string(draft) + "}";
}

TEST(RecipeDraftRecord, AbsentOptionalMembersReadAsNoneAndAreWrittenAsNull) {
  auto draft = read_ok<model::RecipeDraft>(kDraft);
  EXPECT_FALSE(draft.inspection.reference);
  EXPECT_FALSE(draft.inspection.brightness_rule);
  EXPECT_FALSE(draft.manual_measurement.calibration);
  EXPECT_FALSE(draft.auto_measurement.selected_tool_id);
  std::string text = to_json(draft);
  for (std::string_view member :
       {R"("reference":null)", R"("brightnessRule":null)", R"("calibration":null)",
        R"("selectedToolId":null)", R"("workflowSteps":[])", R"("rois":[])", R"("tools":[])"}) {
    EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
  }
  // An explicit null and an absent key have to give equal drafts.
  EXPECT_EQ(read_ok<model::RecipeDraft>(replaced(std::string(kDraft), R"("tools":[])",
                                                 R"("tools":[],"selectedToolId":null)")),
            draft);
  // An unknown key is skipped along with its whole nested value, so the draft equals the one read
  // without it.
  EXPECT_EQ(read_ok<model::RecipeDraft>(replaced(std::string(kDraft), R"("notes":"",)",
                                                 R"("notes":"","comment":{"any":[1]},)")),
            draft);
}

TEST(RecipeDraftRecord, WorkflowStepsKeepOrderAndRepeatsAndAreCaseSensitive) {
  // A step can be read as a plain string or as a map with one key and a null value. Both forms are
  // mixed here, and the second and third steps both become Report.
  auto draft = read_ok<model::RecipeDraft>(replaced(
      std::string(kDraft), R"("workflowSteps":[])",
      R"("workflowSteps":["capture",{"report":null},"report","capture"])"));
  using S = model::WorkflowStepType;
  EXPECT_EQ(draft.workflow_steps, (std::vector<S>{S::Capture, S::Report, S::Report, S::Capture}));
  // Writing uses just the string form, so {"report":null} does not come back as a map.
  EXPECT_NE(to_json(draft).find(R"("workflowSteps":["capture","report","report","capture"])"),
            std::string::npos);
  EXPECT_EQ(read_failure<model::RecipeDraft>(
                replaced(std::string(kDraft), R"("workflowSteps":[])", R"("workflowSteps":["Capture"])")),
            "unknown variant `Capture`, expected one of `capture`, `inspect`, `measure`, `report`");
}

TEST(RecipeDraftRecord, RefusalsNameTheFaultyMember) {
  const std::string draft(kDraft);
  // Each row changes one thing in a draft that otherwise reads. 4294967296 is one past the largest
  // u32 and 256 one past the largest u8; both are integers, so they count as an invalid value, not
  // an invalid type. The key "Name" is skipped as unknown, which leaves name missing.
  expect_failures<model::RecipeDraft>({
      {replaced(draft, R"("notes":"",)", ""), "missing field `notes`"},
      {replaced(draft, R"("name":"R",)", R"("Name":"R",)"), "missing field `name`"},
      {replaced(draft, R"("width":0)", R"("width":4294967296)"), "invalid value: integer `4294967296`, expected u32"},
      {replaced(draft, R"("requestedResolution":"")", R"("requestedResolution":{})"),
       "invalid type: map, expected a string"},
      {replaced(draft, R"("tools":[])", R"("tools":[],"selectedToolId":3)"),
       "invalid type: integer `3`, expected a string"},
      {replaced(draft, R"("comparison":[5,30,false])", R"("comparison":[5,256,false])"),
       "invalid value: integer `256`, expected u8"},
      {replaced(draft, R"("report":[false,false,false,false])", R"("report":[false,false,false])"),
       "invalid length 3, expected struct ReportDefinition with 4 elements"},
      {replaced(draft, R"("enabled":false,"measurements":[])", R"("enabled":false,"measurements":null)"),
       "invalid type: null, expected a sequence"},
      {"[]", "invalid length 0, expected struct RecipeDraft with 10 elements"},
  });
  // Recipes are read from values only; there a mode of the wrong kind names both forms.
  auto numeric_mode = json::parse(replaced(draft, R"("mode":"draft")", R"("mode":3)"));
  // Read directly from the parsed value, since the message expected here belongs to that reader.
  auto refused = from_borrowed_value<model::RecipeDraft>(*numeric_mode);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid type: integer `3`, expected string or map");
  // Value readers walk keys in byte order: "capture" sorts before "report".
  EXPECT_EQ(read_failure<model::RecipeDraft>(replaced(
                replaced(draft, R"("report":[false,false,false,false])", R"("report":1)"),
                R"("capture":{"enabled":false,)", R"("capture":{"enabled":0,)")),
            "invalid type: integer `0`, expected a boolean");
  // Five booleans for four members: the check for surplus elements also applies to a record nested
  // in the draft, not just to the outermost array.
  auto value = json::parse(replaced(draft, R"("report":[false,false,false,false])",
                                    R"("report":[false,false,false,false,false])"));
  auto too_long = from_borrowed_value<model::RecipeDraft>(*value);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, "invalid length 5, expected fewer elements in array");
}

TEST(RecipeSaveRequestRecord, OptionalIdAndRevision) {
  auto request = read_ok<model::RecipeSaveRequest>(std::string(R"({"draft":)") + std::string(kDraft) + "}");
  EXPECT_FALSE(request.recipe_id);
  EXPECT_FALSE(request.expected_revision);
  // In the array form the two optional members cannot be skipped, because draft is found by its
  // position; nulls hold their places. The result equals the object form that leaves both keys
  // out.
  EXPECT_EQ(read_ok<model::RecipeSaveRequest>("[null,null," + std::string(kDraft) + "]"), request);
  // 18446744073709551615 is 2^64 - 1, the largest u64. A path through double would round it to
  // 2^64, so this also shows that revisions are read as integers.
  auto replace = read_ok<model::RecipeSaveRequest>(
      std::string(R"({"recipeId":"recipe-1","expectedRevision":18446744073709551615,"draft":)") +
      std::string(kDraft) + "}");
  EXPECT_EQ(replace.expected_revision, 18446744073709551615ull);
  // The two bad revisions fail differently: -1 is an integer outside the range, hence an invalid
  // value, while 1.5 is not an integer at all, hence an invalid type. In [null,null] the reader
  // gets as far as index 2, where the required draft should be.
  expect_failures<model::RecipeSaveRequest>({
      {std::string(R"({"expectedRevision":-1,"draft":)") + std::string(kDraft) + "}",
       "invalid value: integer `-1`, expected u64"},
      {std::string(R"({"expectedRevision":1.5,"draft":)") + std::string(kDraft) + "}",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"recipeId":"r"})", "missing field `draft`"},
      {"[null,null]", "invalid length 2, expected struct RecipeSaveRequest with 3 elements"},
  });
}

TEST(RecipeSummaryRecord, WrittenWithFrameSizeBetweenTimeAndCounts) {
  // Only some members are set. The rest show what a fresh summary holds: zero counts and false
  // flags, which are written like any others.
  model::RecipeSummary summary;
  summary.recipe_id = "recipe-1";
  summary.name = "R";
  summary.mode = model::RecipeMode::Inspection;
  summary.automation_role = model::RecipeAutomationRole::InspectionAutomation;
  summary.revision = 2;
  summary.updated_at_ms = 9;
  summary.frame_size = {1280, 720};
  // The largest u32, 2^32 - 1. Formatting it as a signed 32-bit number would give -1.
  summary.inspection_roi_count = 4294967295u;
  EXPECT_EQ(to_json(summary),
            R"({"recipeId":"recipe-1","name":"R","mode":"inspection","automationRole":"inspection-automation",)"
            R"("revision":2,"updatedAtMs":9,"frameSize":{"width":1280,"height":720},"inspectionRoiCount":4294967295,)"
            R"("hasReference":false,"manualMeasurementCount":0,"autoMeasurementToolCount":0,"unreadable":false})");
  // An empty list is written as an empty array, not as null.
  EXPECT_EQ(to_json(std::vector<model::RecipeSummary>{}), "[]");
}

TEST(RecipeDocumentFile, ReadsThroughTheGate) {
  constexpr std::string_view kPath = "/lib/R/recipe.json";
  // kPath goes in as plain text beside the document text; it is what the expected messages below
  // quote.
  auto document = read_document_text<model::RecipeDocument>(document_with(kDraft), kRecipeDocument, kPath);
  ASSERT_TRUE(document) << document.error().message;
  EXPECT_EQ(document->revision, 3u);
  EXPECT_EQ(document->draft.name, "R");

  // Pairs a document text with the complete error, so code and message are compared together.
  struct Case {
    std::string text;
    model::CommandError error;
  };
  // The version is judged before the content, and a version other than 1 has a code of its own.
  // The string "1", the number 1.0 and a missing key all share one message, so the gate wants an
  // integer and not merely a number equal to 1. In the last row the document is one line of N
  // characters; the added x is character N + 1, and columns count from 1.
  const Case kCases[] = {
      {replaced(document_with(kDraft), R"({"schemaVersion":1,)", R"({"schemaVersion":2,)"),
       {"recipe_schema_unsupported",
        "Recipe file '/lib/R/recipe.json' uses schema version 2, but this application supports version 1. "
        "The file was left unchanged."}},
      {replaced(document_with(kDraft), R"({"schemaVersion":1,)", R"({"schemaVersion":"1",)"),
       {"recipe_json_invalid", "Recipe file '/lib/R/recipe.json' does not declare a numeric schemaVersion."}},
      {replaced(document_with(kDraft), R"({"schemaVersion":1,)", R"({"schemaVersion":1.0,)"),
       {"recipe_json_invalid", "Recipe file '/lib/R/recipe.json' does not declare a numeric schemaVersion."}},
      {replaced(document_with(kDraft), R"({"schemaVersion":1,)", "{"),
       {"recipe_json_invalid", "Recipe file '/lib/R/recipe.json' does not declare a numeric schemaVersion."}},
      // draft sorts before softwareVersion, so the missing name is what is reported.
      {replaced(replaced(document_with(kDraft), R"("name":"R",)", ""), R"("softwareVersion":"1.0.4")",
                R"("softwareVersion":5)"),
       {"recipe_json_invalid", "Recipe file '/lib/R/recipe.json' is invalid: missing field `name`"}},
      {replaced(document_with(kDraft), R"("recipeId":"recipe-1",)", ""),
       {"recipe_json_invalid", "Recipe file '/lib/R/recipe.json' is invalid: missing field `recipeId`"}},
      {document_with(kDraft) + "x",
       {"recipe_json_invalid", "Recipe file '/lib/R/recipe.json' is invalid: trailing characters at line 1 column " +
                                   std::to_string(document_with(kDraft).size() + 1)}},
  };
  for (const auto& c : kCases) {
    auto read = read_document_text<model::RecipeDocument>(c.text, kRecipeDocument, kPath);
    // Stops the test before error() is called on a result that holds a document. The text is
    // printed because several rows expect the same error.
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error) << c.text;
  }
  // A stored document that repeats a key keeps its last value.
  auto repeated = read_document_text<model::RecipeDocument>(
      replaced(document_with(kDraft), R"("revision":3,)", R"("revision":3,"revision":8,)"), kRecipeDocument, kPath);
  ASSERT_TRUE(repeated);
  // The text holds revision 3 and then 8; a repeated key is neither refused nor settled in favour
  // of the first.
  EXPECT_EQ(repeated->revision, 8u);
}

// A document passed as an argument goes through the plain record reader and not through the gate,
// so its schemaVersion is an ordinary u32 member.
TEST(RecipeDocumentArgument, SchemaVersionIsOnlyAnInteger) {
  auto argument = json::parse(replaced(document_with(kDraft), R"({"schemaVersion":1,)", R"({"schemaVersion":2,)"));
  // Version 2 reads here, although the same text is refused by read_document_text. Code that takes
  // documents this way cannot rely on the reader to check the version.
  EXPECT_TRUE(from_borrowed_value<model::RecipeDocument>(*argument));
  // One past the largest u32, so the range of the type is what refuses it, with no file label or
  // path in the message.
  argument = json::parse(replaced(document_with(kDraft), R"({"schemaVersion":1,)", R"({"schemaVersion":4294967296,)"));
  auto refused = from_borrowed_value<model::RecipeDocument>(*argument);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid value: integer `4294967296`, expected u32");
}

TEST(RecipeDocumentImport, ComparedAsJsonValues) {
  auto stored = testing::sample_recipe();
  // The same document with its first two keys swapped and spaces around a colon, differences that
  // must not count.
  auto reordered = json::parse(
      replaced(document_with(kDraft), R"({"schemaVersion":1,"recipeId":"recipe-1",)", R"({"recipeId":"recipe-1", "schemaVersion" : 1,)"));
  // from_owned_value is given the parsed value by move, so reordered is not used again after this.
  auto a = from_owned_value<model::RecipeDocument>(std::move(*reordered));
  auto b = read_document_text<model::RecipeDocument>(document_with(kDraft), kRecipeDocument, "p");
  // Both reads must have succeeded before either is dereferenced in the comparison.
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(same_document(*a, *b));
  // A single millisecond in updated_at_ms is enough to make two documents differ; timestamps are
  // not left out of the comparison.
  auto later = stored;
  later.updated_at_ms += 1;
  EXPECT_FALSE(same_document(stored, later));
  // A second, separately built sample equals the first, so the comparison goes by content and the
  // sample has to be the same on each call.
  EXPECT_TRUE(same_document(stored, testing::sample_recipe()));
}

}  // namespace
}  // namespace kestrum::records
