// Reading and writing of the tool results and the run result: values with their tolerance
// verdicts, counts, and the positional forms, in text and parsed-value forms alike.
#include <gtest/gtest.h>

#include "support/record_forms.hpp"
#include "records/auto_measurement_results.hpp"

namespace kestrum::records {
namespace {

using namespace testing;

// The last two read JSON text directly; the first reads an already parsed value. The tests at the
// end show where these two ways part.
constexpr Form kAllForms[] = {Form::kBorrowed, Form::kSlice, Form::kStream};

// Serves both as input and as expected output, which shows that the nulls the writer puts out are
// accepted again by the reader.
constexpr std::string_view kNotConfigured =
    R"({"configured":false,"status":"not-evaluated","mode":null,"lowerLimit":null,"upperLimit":null,)"
    R"("unit":"mm","message":"Tolerance is not configured."})";

// The mode and both limits may be missing from an object, but the array form must hold seven
// elements, so the row with six is refused for want of the message. The verdict row also gives the
// status as a one-key object, {"ok":null}, which is written back as the plain text "ok". Status
// texts are matched by case, so "Ok" is unknown.
const ReadCase kToleranceResultCases[] = {
    {"mode and limits none-able",
     R"({"configured":false,"status":"not-evaluated","unit":"mm","message":"Tolerance is not configured."})",
     writes_back(kNotConfigured)},
    {"written nulls read back as none", kNotConfigured, writes_back(kNotConfigured)},
    {"verdict with limits",
     R"([true,{"ok":null},"min-max",9.5,10.5,"px","Measured value is inside tolerance."])",
     writes_back(
         R"({"configured":true,"status":"ok","mode":"min-max","lowerLimit":9.5,"upperLimit":10.5,)"
         R"("unit":"px","message":"Measured value is inside tolerance."})")},
    {"unit required", R"({"configured":false,"status":"not-evaluated","message":"m"})",
     refused("missing field `unit`")},
    {"message required", R"({"configured":false,"status":"not-evaluated","unit":"mm"})",
     refused("missing field `message`")},
    {"status texts are case-sensitive", R"([true,"Ok",null,null,null,"mm","m"])",
     refused("unknown variant `Ok`, expected one of `not-run`, `not-supported`, `measured`, `ok`, "
             "`ng`, `warning`, `error`, `not-evaluated`")},
    {"array too short", R"([true,"ok",null,null,null,"mm"])",
     refused("invalid length 6, expected struct AutoMeasurementToleranceResult with 7 elements")},
};

TEST(AutoMeasurementToleranceResultRecord, ReadsTheSameInEveryForm) {
  for (const Form form : kAllForms) {
    for (const ReadCase& row : kToleranceResultCases) {
      expect_case<model::AutoMeasurementToleranceResult>(row, form, /*ignore_position=*/true);
    }
  }
}

// The value's unit is px while its tolerance says mm: the two are separate members and the record
// does not compare them.
constexpr std::string_view kPixelValue =
    R"({"label":"Distance","pixels":12.0,"millimeters":null,"value":12.0,"unit":"px","tolerance":)"
    R"({"configured":false,"status":"not-evaluated","mode":null,"lowerLimit":null,"upperLimit":null,)"
    R"("unit":"mm","message":"Tolerance is not configured."}})";

// A missing tolerance and a null one are both refused, but with different texts: the first as a
// missing field, the second as a wrong type. The integer 12 is read as f64 and written as 12.0,
// and the tolerance itself may come by position inside an object.
const ReadCase kValueCases[] = {
    {"millimetres none-able",
     R"({"label":"Distance","pixels":12,"value":12,"unit":"px","tolerance":)"
     R"([false,"not-evaluated",null,null,null,"mm","Tolerance is not configured."]})",
     writes_back(kPixelValue)},
    {"tolerance required", R"({"label":"Distance","pixels":12,"value":12,"unit":"px"})",
     refused("missing field `tolerance`")},
    {"tolerance not none-able",
     R"({"label":"Distance","pixels":12,"value":12,"unit":"px","tolerance":null})",
     refused("invalid type: null, expected struct AutoMeasurementToleranceResult")},
    {"array too short", R"(["Distance",12,null,12,"px"])",
     refused("invalid length 5, expected struct AutoMeasurementValue with 6 elements")},
};

TEST(AutoMeasurementValueRecord, ReadsTheSameInEveryForm) {
  for (const Form form : kAllForms) {
    for (const ReadCase& row : kValueCases) {
      expect_case<model::AutoMeasurementValue>(row, form, /*ignore_position=*/true);
    }
  }
}

// Holds the largest u64 time and the largest u32 count, so a detour through a signed or floating
// type would change the digits. The repeated-key test below cuts this text at a fixed offset, so
// its opening runId member must keep its length.
constexpr std::string_view kEmptyBatch =
    R"({"runId":"run-1","createdAtMs":18446744073709551615,"frameSize":{"width":1280,"height":720},)"
    R"("toolCount":4294967295,"measuredCount":0,"okCount":0,"ngCount":0,"warningCount":0,"errorCount":0,)"
    R"("results":[]})";

// A toolCount of 4294967295 beside an empty list reads without complaint, so code that uses the
// counts cannot take them as the length of results. One more, 4294967296, no longer fits u32. The
// short array has nine elements, ending with errorCount, and lacks the list.
const ReadCase kBatchCases[] = {
    {"empty results and extreme counts read unchanged", kEmptyBatch, writes_back(kEmptyBatch)},
    {"counts not compared with the results",
     R"(["run-1",18446744073709551615,[1280,720],4294967295,0,0,0,0,0,[]])",
     writes_back(kEmptyBatch)},
    {"negative time", R"(["run-1",-1,[1280,720],0,0,0,0,0,0,[]])",
     refused("invalid value: integer `-1`, expected u64")},
    {"count above u32", R"(["run-1",0,[1280,720],4294967296,0,0,0,0,0,[]])",
     refused("invalid value: integer `4294967296`, expected u32")},
    {"fractional count", R"(["run-1",0,[1280,720],1.5,0,0,0,0,0,[]])",
     refused("invalid type: floating point `1.5`, expected u32")},
    {"results required",
     R"({"runId":"run-1","createdAtMs":0,"frameSize":[1,1],"toolCount":0,)"
     R"("measuredCount":0,"okCount":0,"ngCount":0,"warningCount":0,"errorCount":0})",
     refused("missing field `results`")},
    {"array too short", R"(["run-1",0,[1280,720],0,0,0,0,0,0])",
     refused("invalid length 9, expected struct AutoMeasurementBatchResult with 10 elements")},
    {"a string", R"("run-1")",
     refused(R"(invalid type: string "run-1", expected struct AutoMeasurementBatchResult)")},
};

TEST(AutoMeasurementBatchResultRecord, ReadsTheSameInEveryForm) {
  for (const Form form : kAllForms) {
    for (const ReadCase& row : kBatchCases) {
      // The expected refusals carry no line or column, so the position that a text form may add is
      // left out of the comparison.
      expect_case<model::AutoMeasurementBatchResult>(row, form, /*ignore_position=*/true);
    }
  }
}

TEST(AutoMeasurementToolResultRecord, ArrayFormReadsLikeTheObject) {
  model::AutoMeasurementToolResult result;
  result.tool_id = "t1";
  result.tool_name = "Gap";
  result.message = "Circle not found.";
  // The object text is the yardstick: the array is read back and written again, and the two texts
  // must agree. The literals in the array, such as "measure-only" and "not-run", therefore have to
  // equal the defaults of a fresh result.
  const std::string object = compact(result);
  // The same ten members by position, each written by its own record writer.
  const std::string array = "[\"t1\",\"Gap\",\"edge-distance\",\"measure-only\",\"not-run\"," +
                            compact(result.quality) + ",\"Circle not found.\",[]," +
                            compact(result.geometry) + "," + compact(result.diagnostics) + "]";
  for (const Form form : kAllForms) {
    const auto read = read_as<model::AutoMeasurementToolResult>(array, form);
    ASSERT_TRUE(read.has_value()) << form << ": " << read.error().display();
    EXPECT_EQ(compact(*read), object);
  }
}

TEST(AutoMeasurementToolResultRecord, FirstBadMemberDependsOnTheForm) {
  // "message" sorts before "toolType"; the text forms meet "toolType" first.
  model::AutoMeasurementToolResult result;
  // Starts from a valid text and spoils two members, so nothing else in it can cause the refusal.
  std::string text = compact(result);
  // The 26 is the length of the text searched for and must change with it. Were the text not
  // found, replace would throw for a position past the end, so the test cannot go on with an
  // unspoiled member.
  text.replace(text.find(R"("toolType":"edge-distance")"), 26, R"("toolType":"ruler")");
  // The search runs on into the next key to pick the message that stands right before values; its
  // 21 characters include that key, so the replacement puts it back.
  text.replace(text.find(R"("message":"","values")"), 21, R"("message":5,"values")");
  // The parsed value hands over its members in byte order of their keys, so the bad message is met
  // first although it stands later in the text.
  EXPECT_EQ(read_error<model::AutoMeasurementToolResult>(text, Form::kBorrowed),
            "invalid type: integer `5`, expected a string");
  // The slice is read from left to right and stops at toolType. Only the start is compared,
  // because the rest lists further variants and may end in a position.
  EXPECT_TRUE(read_error<model::AutoMeasurementToolResult>(text, Form::kSlice)
                  .starts_with("unknown variant `ruler`, expected one of `edge-distance`"));
}

TEST(AutoMeasurementBatchResultRecord, RepeatedKeyRefusedInTextOnly) {
  // The first 16 characters of kEmptyBatch are {"runId":"run-1", so the rest begins with the comma
  // before createdAtMs and joins on to the two runId members.
  const std::string twice = R"({"runId":"a","runId":"b")" + std::string{kEmptyBatch.substr(16)};
  // The column is that of the closing quote of the second key: {"runId":"a", takes 13 characters
  // and "runId" seven more, which makes 20.
  EXPECT_EQ(read_error<model::AutoMeasurementBatchResult>(twice, Form::kSlice),
            "duplicate field `runId` at line 1 column 20");
  // Once parsed into a value, the object holds a key once and the later text has replaced the
  // earlier, so the record reader sees no repeat.
  const auto read = read_as<model::AutoMeasurementBatchResult>(twice, Form::kBorrowed);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(read->run_id, "b");
}

}  // namespace
}  // namespace kestrum::records
