// Project records: the draft's defaulted and none-able members, its 13-element array form,
// the save request, the list entry and "project.json" through the schemaVersion gate.
#include <gtest/gtest.h>

#include <string>

#include "support/record_forms.hpp"
#include "records/document.hpp"
#include "records/project.hpp"

namespace kestrum::records {
namespace {

using testing::expect_failures;
using testing::read_failure;
using testing::read_ok;

// An object-form draft without reference, brightnessRule, calibration and hasAutoMeasurement, so
// reading it shows what absence gives. The tests edit copies of it by position and by exact
// substring: the text has to end in the closing brace, with notes as its last member and no spaces
// between tokens.
constexpr std::string_view kDraft =
    R"({"name":"P","mode":"inspection","requestedResolution":"640x480","frameSize":[640,480],)"
    R"("rois":[],"referenceComparison":[5,30,false],"alignment":[false,null,0,0.5,false,0,0.5],)"
    R"("manualMeasurements":[],"notes":""})";

// The array form: the first n of the 13 members.
std::string draft_array(std::size_t n, std::string_view element11 = "true") {
  // Elements stand in declared order, because the array form has no keys to tell them apart. The
  // fourteenth, a bare 0, belongs to no member; it is there so that n = 14 gives an array one too
  // long. An n above 14 would index past the table.
  const std::string elements[] = {R"("P")", R"("basic")", R"("640x480")", "[640,480]", "[]", "null",
                                  "[5,30,false]", "null", "[false,null,0,0.5,false,0,0.5]", "null", "[]",
                                  std::string(element11), R"("notes")", "0"};
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) text += (i > 0 ? "," : "") + elements[i];
  return text + "]";
}

// Absence has two outcomes here: hasAutoMeasurement falls back to false, while the other three
// become empty optionals. Writing does not restore the absence, since the empty ones come out as
// explicit nulls and the flag as false.
TEST(ProjectDraftRecord, DefaultsAndNullsAsTheTableSays) {
  auto draft = read_ok<model::ProjectDraft>(kDraft);
  EXPECT_FALSE(draft.has_auto_measurement);
  EXPECT_FALSE(draft.reference);
  EXPECT_FALSE(draft.brightness_rule);
  EXPECT_FALSE(draft.calibration);
  std::string text = to_json(draft);
  for (std::string_view member : {R"("reference":null)", R"("brightnessRule":null)", R"("calibration":null)",
                                  R"("hasAutoMeasurement":false,"notes":"")"}) {
    EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
  }
  std::string with_auto(kDraft);
  // Position size() - 1 is that of the closing brace, so the new member lands inside the object,
  // after notes.
  with_auto.insert(with_auto.size() - 1, R"(,"hasAutoMeasurement":true)");
  EXPECT_TRUE(read_ok<model::ProjectDraft>(with_auto).has_auto_measurement);
  std::string basic(kDraft);
  // The 10 is the length of "inspection", whose first occurrence in the text is the mode value.
  basic.replace(basic.find("inspection"), 10, "basic");
  EXPECT_EQ(read_ok<model::ProjectDraft>(basic).mode, model::ProjectMode::Basic);
  EXPECT_NE(to_json(read_ok<model::ProjectDraft>(basic)).find(R"("mode":"basic")"), std::string::npos);

  // The default covers a missing key only. A null that is present is still read as a boolean and
  // refused.
  std::string null_auto(kDraft);
  null_auto.insert(null_auto.size() - 1, R"(,"hasAutoMeasurement":null)");
  std::string capital(kDraft);
  capital.replace(capital.find("\"inspection\""), 12, "\"Basic\"");
  std::string no_notes(kDraft);
  // The 11 characters include the leading comma, so the text stays valid JSON and the failure is
  // about the missing member, not the syntax.
  no_notes.erase(no_notes.find(R"(,"notes":"")"), 11);
  expect_failures<model::ProjectDraft>({
      {null_auto, "invalid type: null, expected a boolean"},
      {capital, "unknown variant `Basic`, expected one of `inspection`, `measurement`, `mixed`, `basic`"},
      {no_notes, "missing field `notes`"},
  });
}

TEST(ProjectDraftRecord, ArrayFormNeedsAllThirteenElements) {
  constexpr std::string_view kLength = ", expected struct ProjectDraft with 13 elements";
  // The reported length is the index of the first element that is missing and has no default, not
  // the number of elements present. With 11 elements, index 11 (hasAutoMeasurement) takes its
  // default and reading stops at index 12, notes, so 11 and 12 elements give the same message.
  EXPECT_EQ(read_failure<model::ProjectDraft>(draft_array(11)), "invalid length 12" + std::string(kLength));
  EXPECT_EQ(read_failure<model::ProjectDraft>(draft_array(12)), "invalid length 12" + std::string(kLength));
  // Elements are read in order, so the wrong kind at index 11 is reported before the missing notes
  // at index 12.
  EXPECT_EQ(read_failure<model::ProjectDraft>(draft_array(12, R"("yes")")),
            "invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(read_failure<model::ProjectDraft>(draft_array(0)), "invalid length 0" + std::string(kLength));
  auto draft = read_ok<model::ProjectDraft>(draft_array(13));
  EXPECT_TRUE(draft.has_auto_measurement);
  EXPECT_EQ(draft.notes, "notes");
  // One element too many has a different message, which gives the actual length, 14, and does not
  // name the struct.
  auto value = json::parse(draft_array(14));
  auto too_long = from_borrowed_value<model::ProjectDraft>(*value);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, "invalid length 14, expected fewer elements in array");
}

TEST(ProjectSaveRequestRecord, OnlyTheDraftIsRequired) {
  auto request = read_ok<model::ProjectSaveRequest>(R"({"draft":)" + std::string(kDraft) + "}");
  EXPECT_FALSE(request.project_id);
  EXPECT_FALSE(request.expected_revision);
  // A failure inside the nested draft comes out with the draft's own message, without a prefix for
  // the outer request.
  expect_failures<model::ProjectSaveRequest>({
      {R"({"draft":"P"})", "invalid type: string \"P\", expected struct ProjectDraft"},
      {R"({"projectId":"p","expectedRevision":1})", "missing field `draft`"},
  });
}

TEST(ProjectSummaryRecord, WrittenInDeclaredOrder) {
  // The numbers all differ, so two swapped members would change the text. The whole string is
  // compared, which fixes order, key spelling and the lack of spaces together.
  model::ProjectSummary summary{"project-1", "P", model::ProjectMode::Mixed, 3, 4, {1, 2}, 5, false, true, 6, false};
  EXPECT_EQ(to_json(summary),
            R"({"projectId":"project-1","name":"P","mode":"mixed","revision":3,"updatedAtMs":4,)"
            R"("frameSize":{"width":1,"height":2},"roiCount":5,"hasReference":false,"hasCalibration":true,)"
            R"("manualMeasurementCount":6,"unreadable":false})");
}

TEST(ProjectDocumentFile, ReadsThroughTheGate) {
  // schemaVersion is deliberately second here: the gate has to find it by key, not by position.
  const std::string text = R"({"updatedAtMs":2,"schemaVersion":1,"projectId":"project-1","revision":1,)"
                           R"("createdAtMs":1,"draft":)" + std::string(kDraft) + "}";
  auto document = read_document_text<model::ProjectDocument>(text, kProjectDocument, "/p/project.json");
  ASSERT_TRUE(document) << document.error().message;
  EXPECT_EQ(document->project_id, "project-1");
  std::string missing_id = text;
  const std::string_view kId = R"("projectId":"project-1",)";
  // The erased piece carries its trailing comma, which leaves a valid object that lacks just this
  // key.
  missing_id.erase(missing_id.find(kId), kId.size());
  auto refused = read_document_text<model::ProjectDocument>(missing_id, kProjectDocument, "/p/project.json");
  ASSERT_FALSE(refused);
  // The gate puts the reader's message behind the document label and the given path, under the
  // code for an invalid file.
  EXPECT_EQ(refused.error(), (model::CommandError{"project_json_invalid",
                                                 "Project file '/p/project.json' is invalid: missing field `projectId`"}));
}

}  // namespace
}  // namespace kestrum::records
