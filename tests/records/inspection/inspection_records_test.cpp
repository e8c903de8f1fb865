// The inspection-side records: reference inspection results in every form, the decision
// texts, settings records, the ROI evaluation result and the frame-size update records.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/record_forms.hpp"
#include "records/inspection.hpp"

namespace kestrum::records {
namespace {

using testing::expect_failures;
using testing::read_failure;
using testing::read_ok;

// Checks how inspection records are read from JSON and written back, mostly by comparing exact
// text. Good input goes through read_ok and bad input through read_failure or expect_failures,
// while direct reader calls serve where the forms answer differently or the error's position
// matters. The large result text is built once and then edited by single members, so each case
// differs from a readable text in one place. Expected texts fix the member order, the explicit
// nulls and the spelling of floats.
constexpr std::string_view kRoiResult =
    R"({"roiId":"r1","roiName":"Left","roi":{"x":1,"y":2,"width":30,"height":40},)"
    R"("alignedX":-3,"alignedY":4,"localOffsetX":0,"localOffsetY":-1,"localMatchScore":0.93,)"
    R"("localRefinementStatus":"success","differencePercent":1.25,"thresholdPercent":5.0,)"
    R"("differencePixels":15,"totalPixels":1200,"outOfBounds":false,"failureReason":null,)"
    R"("decision":"ok"})";

// Compact and in declared order, because tests compare it byte for byte with the written record.
// The percentages follow from the pixels: 30 of 1200 is 2.5, and in the ROI 15 of 1200 is 1.25.
// The totals do not match the single ROI, whose decision is ok while the result says ng; the text
// still reads, so the reader checks the shape of members and not whether they agree.
std::string full_result() {
  return std::string(R"({"evidenceContextId":"ev-1","referenceId":"reference-1",)"
                     R"("frameSize":{"width":640,"height":480},"decision":"ng",)"
                     R"("differencePercent":2.5,"differencePixels":30,"inspectedPixels":1200,)"
                     R"("roiCount":1,"ngCount":1,"failedCount":0,"comparison":)"
                     R"({"differenceThresholdPercent":5.0,"pixelThreshold":30,"noiseReductionEnabled":true},)"
                     R"("alignmentStatus":"success","alignmentOffsetX":2,"alignmentOffsetY":-2,)"
                     R"("alignmentScore":0.88,"roiResults":[)") +
         std::string(kRoiResult) +
         R"(],"message":"1 of 1 ROI results exceed the difference threshold."})";
}

// The first n members of the full result, as the array form.
std::string result_array(std::size_t n) {
  // Seventeen elements fill the record, and the final null is one too many on purpose. The table
  // has 18 entries, so n must not go above 18. Nested records may take either form: frameSize is
  // an object here and comparison an array.
  static const char* kElements[] = {
      R"("ev-1")", R"("reference-1")", R"({"width":640,"height":480})", R"("ng")", "2.5", "30",
      "1200", "1", "1", "0", "[5.0,30,true]", R"("success")", "2", "-2", "0.88", "[]",
      R"("message")", "null"};
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += ",";
    text += kElements[i];
  }
  return text + "]";
}

TEST(ReferenceInspectionResultRecord, CompactTextIsTheMembersInDeclaredOrder) {
  auto result = read_ok<model::ReferenceInspectionResult>(full_result());
  // Reading and writing again must give back the same bytes, so a member that is lost, reordered
  // or respelled shows here.
  EXPECT_EQ(to_json(result), full_result());
  ASSERT_EQ(result.roi_results.size(), 1u);
  EXPECT_EQ(result.roi_results[0].aligned_x, -3);
  EXPECT_EQ(result.decision, model::ReferenceInspectionDecision::Ng);
  EXPECT_EQ(to_json(result.roi_results[0]), kRoiResult);
}

TEST(ReferenceInspectionResultRecord, AbsentOptionalMembersReadAsNoneAndAreWrittenAsNull) {
  // Leaves out localMatchScore and failureReason, and gives the percentages as integers. The
  // rectangle is in array form.
  auto roi = read_ok<model::ReferenceRoiInspectionResult>(
      R"({"roiId":"a","roiName":"A","roi":[0,0,5,5],"alignedX":0,"alignedY":0,"localOffsetX":0,)"
      R"("localOffsetY":0,"localRefinementStatus":"disabled","differencePercent":0,)"
      R"("thresholdPercent":1,"differencePixels":0,"totalPixels":25,"outOfBounds":false,"decision":"ok"})");
  EXPECT_FALSE(roi.local_match_score.has_value());
  EXPECT_FALSE(roi.failure_reason.has_value());
  std::string text = to_json(roi);
  EXPECT_NE(text.find(R"("localMatchScore":null)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("failureReason":null)"), std::string::npos) << text;
  // The integers 0 and 1 were read into doubles, so they come back with a decimal point.
  EXPECT_NE(text.find(R"("differencePercent":0.0,"thresholdPercent":1.0)"), std::string::npos) << text;

  std::string without_context = full_result();
  // Position 1 is just after the opening brace, where the context id is the first member.
  without_context.erase(1, std::string(R"("evidenceContextId":"ev-1",)").size());
  auto result = read_ok<model::ReferenceInspectionResult>(without_context);
  EXPECT_EQ(result.evidence_context_id, "");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The defaulted id is written as an empty string, not left out.
  EXPECT_EQ(to_json(result).rfind(R"({"evidenceContextId":"",)", 0), 0u);

  std::string without_score = full_result();
  without_score.erase(without_score.find(R"("alignmentScore":0.88,)"),
                      std::string(R"("alignmentScore":0.88,)").size());
  EXPECT_FALSE(read_ok<model::ReferenceInspectionResult>(without_score).alignment_score.has_value());
}

TEST(ReferenceInspectionResultRecord, ArrayFormNeedsEveryElement) {
  constexpr std::string_view kLength = ", expected struct ReferenceInspectionResult with 17 elements";
  // evidenceContextId is defaulted, so an empty array stops at the reference id.
  EXPECT_EQ(read_failure<model::ReferenceInspectionResult>("[]"),
            "invalid length 1" + std::string(kLength));
  // An array of n elements stops at the first one missing and reports n, from 1 to 16. An empty
  // array also reports 1, which is why it is checked apart from the loop.
  for (std::size_t n = 1; n < 17; ++n) {
    EXPECT_EQ(read_failure<model::ReferenceInspectionResult>(result_array(n)),
              "invalid length " + std::to_string(n) + std::string(kLength))
        << n;
  }
  auto read = read_ok<model::ReferenceInspectionResult>(result_array(17));
  EXPECT_EQ(read.alignment_score, 0.88);
  EXPECT_EQ(read.comparison.pixel_threshold, 30);
  // All 17 members are filled before the extra element is noticed. The value reader then reports
  // the full length of 18; for the text reader only the refusal is checked, not its wording.
  auto value = json::parse(result_array(18));
  auto too_long = from_borrowed_value<model::ReferenceInspectionResult>(*value);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, "invalid length 18, expected fewer elements in array");
  EXPECT_FALSE(from_json_slice<model::ReferenceInspectionResult>(result_array(18)));

  // This record's first member has no default, so an empty array reports length 0, unlike the
  // record above.
  EXPECT_EQ(read_failure<model::ReferenceRoiInspectionResult>("[]"),
            "invalid length 0, expected struct ReferenceRoiInspectionResult with 16 elements");
  EXPECT_EQ(read_failure<model::ReferenceInspectionResult>("5"),
            "invalid type: integer `5`, expected struct ReferenceInspectionResult");
}

TEST(ReferenceInspectionResultRecord, MemberKindsAndWidthsAreChecked) {
  // Replaces the first match only. The wanted text must occur, since replace throws when find
  // returns npos. The search for the ng decision finds the outer one, because the ROI's decision
  // is ok.
  auto with = [](std::string_view from, std::string_view to) {
    std::string text = full_result();
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  EXPECT_EQ(read_failure<model::ReferenceInspectionResult>(with(R"("ngCount":1)", R"("ngCount":-1)")),
            "invalid value: integer `-1`, expected u32");
  // 4294967296 is 2 to the 32nd, one more than a u32 holds; the next check accepts 4294967295, the
  // largest value.
  EXPECT_EQ(read_failure<model::ReferenceInspectionResult>(
                with(R"("roiCount":1)", R"("roiCount":4294967296)")),
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(read_ok<model::ReferenceInspectionResult>(with(R"("roiCount":1)", R"("roiCount":4294967295)"))
                .roi_count,
            std::numeric_limits<std::uint32_t>::max());
  // 2147483648 is 2 to the 31st, one past the largest i32.
  EXPECT_EQ(read_failure<model::ReferenceInspectionResult>(
                with(R"("alignmentOffsetX":2)", R"("alignmentOffsetX":2147483648)")),
            "invalid value: integer `2147483648`, expected i32");
  // Variant names are matched with their case, so OK is not ok.
  EXPECT_EQ(read_failure<model::ReferenceInspectionResult>(with(R"("decision":"ng")", R"("decision":"OK")")),
            "unknown variant `OK`, expected one of `ok`, `ng`, `failed`");
  // A variant may also be given as an object with the variant as its key and null as its content.
  EXPECT_EQ(read_ok<model::ReferenceInspectionResult>(with(R"("decision":"ng")", R"("decision":{"failed":null})"))
                .decision,
            model::ReferenceInspectionDecision::Failed);
  // An unknown member is skipped with everything nested in it, and the record that results equals
  // the one read without it.
  EXPECT_EQ(read_ok<model::ReferenceInspectionResult>(with(R"("message")", R"("extra":[1,{}],"message")")),
            read_ok<model::ReferenceInspectionResult>(full_result()));
}

TEST(ReferenceInspectionResultRecord, DuplicateKeysAreRefusedByTheTextReaders) {
  std::string text = full_result();
  // The added key comes first, so the refusal is raised at the record's own decision later in the
  // text. The two values differ, yet neither is picked.
  text.insert(1, R"("decision":"ok",)");
  auto read = from_json_slice<model::ReferenceInspectionResult>(text);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "duplicate field `decision`");
  EXPECT_TRUE(read.error().has_position());
}

TEST(ReferenceInspectionResultRecord, PrettyFormRoundTripsAndRefusesNonFiniteRequiredFloats) {
  auto result = read_ok<model::ReferenceInspectionResult>(full_result());
  // With no ROI results left, the pretty form must still write the empty array as two brackets on
  // one line.
  result.roi_results.clear();
  auto pretty = to_json_pretty(result);
  ASSERT_TRUE(pretty);
  EXPECT_NE(pretty->find("\"roiResults\": []"), std::string::npos);
  auto back = from_json_slice<model::ReferenceInspectionResult>(*pretty);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, result);

  // Set only after the round trip has been compared, because NaN does not equal itself and the
  // records would no longer match.
  result.difference_percent = std::numeric_limits<double>::quiet_NaN();
  // The two writers treat NaN differently: the pretty form fails, while the compact form writes
  // null and gives no error.
  EXPECT_FALSE(to_json_pretty(result));
  EXPECT_NE(to_json(result).find(R"("differencePercent":null)"), std::string::npos);
}

TEST(SettingsRecords, ReadAsTheirTablesSay) {
  auto comparison = read_ok<model::ReferenceComparisonSettings>(
      R"({"differenceThresholdPercent":5,"pixelThreshold":255,"noiseReductionEnabled":false})");
  EXPECT_EQ(comparison.difference_threshold_percent, 5.0);
  EXPECT_EQ(to_json(comparison),
            R"({"differenceThresholdPercent":5.0,"pixelThreshold":255,"noiseReductionEnabled":false})");
  // The reader sets no upper limit on the percentage: 150 is accepted.
  EXPECT_EQ(read_ok<model::ReferenceComparisonSettings>("[150,0,true]").difference_threshold_percent, 150.0);
  // 256 is one past the largest u8, and 12.5 is refused as a wrong type instead of being rounded.
  // The array stops one element short.
  expect_failures<model::ReferenceComparisonSettings>({
      {R"({"differenceThresholdPercent":5,"pixelThreshold":256,"noiseReductionEnabled":false})",
       "invalid value: integer `256`, expected u8"},
      {R"({"differenceThresholdPercent":5,"pixelThreshold":12.5,"noiseReductionEnabled":false})",
       "invalid type: floating point `12.5`, expected u8"},
      {"[5,1]", "invalid length 2, expected struct ReferenceComparisonSettings with 3 elements"},
  });

  auto alignment = read_ok<model::AlignmentSettings>(
      R"({"enabled":true,"alignmentRoiId":null,"maximumSearchRangePixels":40,"minimumScore":0.5,)"
      R"("localRefinementEnabled":false,"localSearchRangePixels":8,"minimumLocalMatchScore":0.4})");
  EXPECT_FALSE(alignment.alignment_roi_id.has_value());
  EXPECT_EQ(to_json(alignment),
            R"({"enabled":true,"alignmentRoiId":null,"maximumSearchRangePixels":40,"minimumScore":0.5,)"
            R"("localRefinementEnabled":false,"localSearchRangePixels":8,"minimumLocalMatchScore":0.4})");
  // alignmentRoiId is missing here as well, but only minimumScore is reported, since the optional
  // member may be left out.
  expect_failures<model::AlignmentSettings>({
      {R"({"enabled":true,"maximumSearchRangePixels":40,"localRefinementEnabled":false,)"
       R"("localSearchRangePixels":8,"minimumLocalMatchScore":0.4})",
       "missing field `minimumScore`"},
  });

  // A required nested record accepts no null: the error names the type expected, not a missing
  // field.
  expect_failures<model::NamedRoi>({
      {R"({"id":"a","name":"A","rect":{"x":0,"y":0,"width":5,"height":5}})",
       "missing field `isAlignmentRoi`"},
      {R"({"id":"a","name":"A","rect":null,"isAlignmentRoi":false})",
       "invalid type: null, expected struct Roi"},
  });

  auto brightness = read_ok<model::BrightnessInspectionSettings>(
      R"({"minimumBrightness":10,"maximumBrightness":255,"maximumAffectedPercent":-5})");
  // A negative percentage is read as it stands; the reader checks the type and not the meaning.
  EXPECT_EQ(brightness.maximum_affected_percent, -5.0);
  EXPECT_EQ(to_json(brightness), R"({"minimumBrightness":10,"maximumBrightness":255,"maximumAffectedPercent":-5.0})");
  // A number in quotes is not converted, so the string 5 is refused where the number 5 would be
  // read.
  expect_failures<model::BrightnessInspectionSettings>({
      {R"({"minimumBrightness":10,"maximumBrightness":256,"maximumAffectedPercent":1})",
       "invalid value: integer `256`, expected u8"},
      {R"({"minimumBrightness":10,"maximumBrightness":20,"maximumAffectedPercent":"5"})",
       "invalid type: string \"5\", expected f64"},
  });
}

TEST(RoiEvaluationResultRecord, SyntheticDifferenceWritesNullBrightnessAndIntegralFloatsWithPoint) {
  // The average brightness is never set below, and the null in the expected text comes from that.
  model::RoiEvaluationResult result;
  result.mode = model::RoiEvaluationMode::SyntheticDifference;
  result.status = "ok";
  result.difference_percent = 0.0;
  result.threshold_percent = 1.0;
  result.affected_pixels = 0;
  result.inspected_pixels = 100;
  result.message = "Difference 0.00% is within the 1.00% threshold.";
  // The braces fill x, y, width and height in this order, as the expected text shows.
  result.roi = {1, 2, 10, 10};
  EXPECT_EQ(to_json(result),
            R"({"mode":"synthetic-difference","status":"ok","differencePercent":0.0,"thresholdPercent":1.0,)"
            R"("affectedPixels":0,"inspectedPixels":100,"averageBrightness":null,)"
            R"("message":"Difference 0.00% is within the 1.00% threshold.","roi":{"x":1,"y":2,"width":10,"height":10}})");
}

TEST(RoiFrameSizeUpdateRecords, RequestReadsAndResultWritesEveryMember) {
  // Mixes the forms: the request and the ROI are objects, while the rectangle and the frame size
  // inside them are arrays. The previous size is left out and reads as none.
  auto request = read_ok<model::RoiFrameSizeUpdateRequest>(
      R"({"rois":[{"id":"a","name":"A","rect":[0,0,5,5],"isAlignmentRoi":true}],"newFrameSize":[1920,1080]})");
  EXPECT_FALSE(request.previous_frame_size.has_value());
  EXPECT_EQ(request.new_frame_size, (model::Size{1920, 1080}));
  // In the array form a position cannot be skipped, so null stands for the missing previous size.
  EXPECT_EQ(read_ok<model::RoiFrameSizeUpdateRequest>(R"([[],null,[1,1]])").previous_frame_size, std::nullopt);
  // The second text lacks both sizes, but only the new one is required and reported.
  expect_failures<model::RoiFrameSizeUpdateRequest>({
      {R"([[],null])", "invalid length 2, expected struct RoiFrameSizeUpdateRequest with 3 elements"},
      {R"({"rois":[]})", "missing field `newFrameSize`"},
      {R"("rois")", "invalid type: string \"rois\", expected struct RoiFrameSizeUpdateRequest"},
  });

  // Members not set here show their defaults in the text: empty lists, a null size, false and 0.
  model::RoiFrameSizeUpdateResult result;
  result.new_frame_size = {1920, 1080};
  // The quotes and the line feed must come out escaped, or the written text would not be valid
  // JSON.
  result.message = "Say \"hi\"\n";
  EXPECT_EQ(to_json(result),
            R"({"rois":[],"previousFrameSize":null,"newFrameSize":{"width":1920,"height":1080},)"
            R"("frameSizeChanged":false,"clearedRoiCount":0,"removedRoiIds":[],"clampedRoiIds":[],)"
            R"("message":"Say \"hi\"\n"})");
}

}  // namespace
}  // namespace kestrum::records
