// Reading and writing of the quality and diagnostics records of a tool result: the edge pair
// left out when absent, the 7-or-8 array layout of the quality, none-able statistics, and the
// same results from text in memory, text through a stream and parsed values.
#include <gtest/gtest.h>

#include <limits>

#include "support/record_forms.hpp"
#include "records/auto_measurement_quality.hpp"

namespace kestrum::records {
namespace {

using namespace testing;

// The reading forms a record must agree in: a parsed value, text in memory and text from a stream.
constexpr Form kAllForms[] = {Form::kBorrowed, Form::kSlice, Form::kStream};

// Shows the two ways this record writes none: residualPixels and coverage stay as null, while
// edgePair is left out altogether.
constexpr std::string_view kQualityWithoutPair =
    R"({"level":"good","score":1.0,"message":"Edges found.","pointCount":3,"supportRatio":0.5,)"
    R"("residualPixels":null,"coverage":null})";
// The object form of the pair with its eight members in written order. The first row of
// kEdgePairCases reads the same values from an array and must produce this text.
constexpr std::string_view kEdgePair =
    R"({"edgeAPresent":true,"edgeBPresent":false,"edgeAScore":0.9,"edgeBScore":0.0,)"
    R"("edgeAPointCount":4294967295,"edgeBPointCount":0,"edgeAOutlierRatio":0.1,"edgeBOutlierRatio":0.0})";

// Seven items are enough in an array because the eighth, edgePair, may be missing; the two nulls
// before it cannot be dropped. In the row with the edge pair, the outer record is an object and it
// is the pair inside that is given as an array of eight. Absent and null are equal for members
// that may be none, but score is a plain number, so both a missing and a null score are refused.
const ReadCase kQualityCases[] = {
    {"seven keys without an edge pair",
     R"({"level":"good","score":1,"message":"Edges found.","pointCount":3,"supportRatio":0.5})",
     writes_back(kQualityWithoutPair)},
    {"null edge pair is none",
     R"({"level":"good","score":1,"message":"Edges found.","pointCount":3,)"
     R"("supportRatio":0.5,"residualPixels":null,"coverage":null,"edgePair":null})",
     writes_back(kQualityWithoutPair)},
    {"array of seven", R"(["good",1,"Edges found.",3,0.5,null,null])",
     writes_back(kQualityWithoutPair)},
    {"array of eight with the edge pair",
     R"({"level":{"fair":null},"score":0.5,"message":"m","pointCount":0,)"
     R"("supportRatio":0,"residualPixels":0.25,"coverage":1,"edgePair":[true,false,0.9,0,4294967295,0,0.1,0]})",
     writes_back(
         R"({"level":"fair","score":0.5,"message":"m","pointCount":0,"supportRatio":0.0,)"
         R"("residualPixels":0.25,"coverage":1.0,"edgePair":{"edgeAPresent":true,)"
         R"("edgeBPresent":false,"edgeAScore":0.9,"edgeBScore":0.0,"edgeAPointCount":4294967295,)"
         R"("edgeBPointCount":0,"edgeAOutlierRatio":0.1,"edgeBOutlierRatio":0.0}})")},
    {"grade texts are case-sensitive", R"(["Good",1,"m",3,0.5,null,null])",
     refused("unknown variant `Good`, expected one of `good`, `fair`, `poor`, `invalid`")},
    {"score required", R"({"level":"good","message":"m","pointCount":3,"supportRatio":0.5})",
     refused("missing field `score`")},
    {"null score refused", R"(["good",null,"m",3,0.5,null,null])",
     refused("invalid type: null, expected f64")},
};

TEST(AutoMeasurementQualityRecord, ReadsTheSameInEveryForm) {
  for (const Form form : kAllForms) {
    for (const ReadCase& row : kQualityCases) {
      // Positions are ignored here since a parsed value has none; ArrayLengthsByForm checks them
      // for this record.
      expect_case<model::AutoMeasurementQuality>(row, form, /*ignore_position=*/true);
    }
  }
}

// Six items are one too few and nine one too many, since seven and eight are both accepted. The
// forms differ on the long array: a parsed value knows its full length and reports 9, while a text
// reader stops at the first item it did not expect and reports trailing characters.
TEST(AutoMeasurementQualityRecord, ArrayLengthsByForm) {
  constexpr std::string_view kSix = R"(["good",1,"m",3,0.5,null])";
  constexpr std::string_view kNine = R"(["good",1,"m",3,0.5,null,null,null,1])";
  expect_case<model::AutoMeasurementQuality>(
      {"six in a value", kSix,
       refused("invalid length 6, expected struct AutoMeasurementQuality with 8 elements")},
      Form::kBorrowed);
  expect_case<model::AutoMeasurementQuality>(
      {"nine in a value", kNine, refused("invalid length 9, expected fewer elements in array")},
      Form::kBorrowed);
  // The position is compared here, as the flag to ignore it is not passed. In kSix the sixth item
  // ends at column 24, so the error points at the closing bracket in column 25. In kNine the
  // eighth item ends at column 34, the comma follows, and the error points at the ninth item in
  // column 36. Changing a character of the inputs moves these numbers.
  for (const Form form : {Form::kSlice, Form::kStream}) {
    expect_case<model::AutoMeasurementQuality>(
        {"six in text", kSix,
         refused("invalid length 6, expected struct AutoMeasurementQuality with 8 elements at line "
                 "1 column 25")},
        form);
    expect_case<model::AutoMeasurementQuality>(
        {"nine in text", kNine, refused("trailing characters at line 1 column 36")}, form);
  }
}

// The two writers treat a number that JSON cannot express differently: the compact one puts null
// in its place, the pretty one gives up and names the member. The null does not read back, because
// a null score is refused, as the last row of kQualityCases shows.
TEST(AutoMeasurementQualityRecord, NonFiniteScoreWrittenNullCompactRefusedPretty) {
  model::AutoMeasurementQuality quality;
  quality.score = std::numeric_limits<double>::quiet_NaN();
  // Apart from the score these are the defaults of the record, with the level poor and no edge
  // pair.
  EXPECT_EQ(compact(quality),
            R"({"level":"poor","score":null,"message":"","pointCount":0,"supportRatio":0.0,)"
            R"("residualPixels":null,"coverage":null})");
  // The pretty helper turns a failed write into a text in brackets, so a refusal can be compared
  // like normal output.
  EXPECT_EQ(pretty(quality), "(refused: non-finite number in member `score`)");
}

// Unlike the quality record around it, the pair has no member that may be absent: seven items or a
// missing last key are refused. The counts are u32, so 4294967295 is accepted, while 4294967296
// and -1 are refused as values out of range. The number 1 does not stand in for true.
const ReadCase kEdgePairCases[] = {
    {"all eight members", R"([true,false,0.9,0,4294967295,0,0.1,0])", writes_back(kEdgePair)},
    {"last member missing",
     R"({"edgeAPresent":true,"edgeBPresent":false,"edgeAScore":0.9,"edgeBScore":0,)"
     R"("edgeAPointCount":1,"edgeBPointCount":0,"edgeAOutlierRatio":0.1})",
     refused("missing field `edgeBOutlierRatio`")},
    {"boolean expected", R"([1,false,0.9,0,1,0,0.1,0])",
     refused("invalid type: integer `1`, expected a boolean")},
    {"count above u32", R"([true,false,0.9,0,4294967296,0,0.1,0])",
     refused("invalid value: integer `4294967296`, expected u32")},
    {"negative count", R"([true,false,0.9,0,-1,0,0.1,0])",
     refused("invalid value: integer `-1`, expected u32")},
    {"array too short", R"([true,false,0.9,0,1,0,0.1])",
     refused("invalid length 7, expected struct AutoMeasurementEdgePairQuality with 8 elements")},
};

TEST(AutoMeasurementEdgePairQualityRecord, ReadsTheSameInEveryForm) {
  for (const Form form : kAllForms) {
    for (const ReadCase& row : kEdgePairCases) {
      expect_case<model::AutoMeasurementEdgePairQuality>(row, form, /*ignore_position=*/true);
    }
  }
}

// The counterpart of kQualityWithoutPair: here the six members that may be none are written as
// null and none is left out.
constexpr std::string_view kRoiQualityMinimal =
    R"({"status":"good","message":"ROI is usable.","reason":"Contrast is high.","brightnessMean":null,)"
    R"("brightnessMinimum":null,"brightnessMaximum":null,"brightnessRange":null,"contrastScore":null,)"
    R"("edgeQuality":null,"edgePointCount":12})";

// Missing members are reported in member order, so an empty object names status and one with the
// three texts names edgePointCount. A key in the wrong case counts as unknown and is skipped,
// which is why Status ends in a missing status. Numbers widen in one direction: the integer 128
// reads as the float 128.0, but 1.5 is refused for the count. An array needs its nulls, since the
// required count stands last.
const ReadCase kRoiQualityCases[] = {
    {"six none-able members written as null",
     R"({"status":"good","message":"ROI is usable.","reason":"Contrast is high.","edgePointCount":12})",
     writes_back(kRoiQualityMinimal)},
    {"null and absent grade alike",
     R"({"status":"good","message":"ROI is usable.","reason":"Contrast is high.",)"
     R"("edgeQuality":null,"edgePointCount":12})",
     writes_back(kRoiQualityMinimal)},
    {"array of ten with nulls",
     R"(["good","ROI is usable.","Contrast is high.",null,null,null,null,null,null,12])",
     writes_back(kRoiQualityMinimal)},
    {"integer statistic read as f64", R"(["poor","m","r",128,0,255,255,0.5,"invalid",4294967295])",
     writes_back(R"({"status":"poor","message":"m","reason":"r","brightnessMean":128.0,)"
                 R"("brightnessMinimum":0.0,"brightnessMaximum":255.0,"brightnessRange":255.0,)"
                 R"("contrastScore":0.5,"edgeQuality":"invalid","edgePointCount":4294967295})")},
    {"empty object names status", "{}", refused("missing field `status`")},
    {"then the count", R"({"status":"good","message":"m","reason":"r"})",
     refused("missing field `edgePointCount`")},
    {"keys are case-sensitive",
     R"({"Status":"good","message":"m","reason":"r","edgePointCount":1})",
     refused("missing field `status`")},
    {"status texts are case-sensitive",
     R"({"status":"Good","message":"m","reason":"r","edgePointCount":1})",
     refused("unknown variant `Good`, expected one of `not-evaluated`, `good`, `warning`, `poor`")},
    {"count negative", R"({"status":"good","message":"m","reason":"r","edgePointCount":-1})",
     refused("invalid value: integer `-1`, expected u32")},
    {"count fractional", R"({"status":"good","message":"m","reason":"r","edgePointCount":1.5})",
     refused("invalid type: floating point `1.5`, expected u32")},
    {"count above u32",
     R"({"status":"good","message":"m","reason":"r","edgePointCount":4294967296})",
     refused("invalid value: integer `4294967296`, expected u32")},
};

TEST(AutoMeasurementRoiQualityRecord, ReadsTheSameInEveryForm) {
  for (const Form form : kAllForms) {
    for (const ReadCase& row : kRoiQualityCases) {
      expect_case<model::AutoMeasurementRoiQuality>(row, form, /*ignore_position=*/true);
    }
  }
}

// The last member is required here, so ten is the single accepted length, where the quality record
// takes seven or eight.
TEST(AutoMeasurementRoiQualityRecord, ArrayLengthsByForm) {
  constexpr std::string_view kNine = R"(["good","m","r",null,null,null,null,null,null])";
  constexpr std::string_view kEleven = R"(["good","m","r",null,null,null,null,null,null,1,2])";
  expect_case<model::AutoMeasurementRoiQuality>(
      {"nine in a value", kNine,
       refused("invalid length 9, expected struct AutoMeasurementRoiQuality with 10 elements")},
      Form::kBorrowed);
  expect_case<model::AutoMeasurementRoiQuality>(
      {"eleven in a value", kEleven,
       refused("invalid length 11, expected fewer elements in array")},
      Form::kBorrowed);
  // The columns follow from the inputs: in kNine the sixth null ends at column 45 and the closing
  // bracket is column 46; in kEleven the tenth item is column 47, the comma 48, and the eleventh
  // item, where reading stops, 49.
  for (const Form form : {Form::kSlice, Form::kStream}) {
    expect_case<model::AutoMeasurementRoiQuality>(
        {"nine in text", kNine,
         refused("invalid length 9, expected struct AutoMeasurementRoiQuality with 10 elements at "
                 "line 1 "
                 "column 46")},
        form);
    expect_case<model::AutoMeasurementRoiQuality>(
        {"eleven in text", kEleven, refused("trailing characters at line 1 column 49")}, form);
  }
}

// These statistics may be none, so the null written for NaN or infinity is accepted on reading,
// unlike a null score. The way back loses information: both values return as none, which is why
// the test checks the two members and does not compare the whole records.
TEST(AutoMeasurementRoiQualityRecord, NonFiniteStatisticWrittenAsNullReadsBackAsNone) {
  model::AutoMeasurementRoiQuality quality;
  quality.brightness_mean = std::numeric_limits<double>::quiet_NaN();
  quality.contrast_score = std::numeric_limits<double>::infinity();
  const auto read = read_as<model::AutoMeasurementRoiQuality>(compact(quality), Form::kSlice);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_FALSE(read->brightness_mean.has_value());
  EXPECT_FALSE(read->contrast_score.has_value());
}

// The five statuses and the message are required, the five measures may be none. That holds for
// objects: absent measures read as none and are written as null. An array of ten is refused
// although its missing eleventh item is a measure, so an array has to spell out its nulls.
const ReadCase kImageQualityCases[] = {
    {"five none-able measures",
     R"({"status":"warning","message":"m","brightnessStatus":"good",)"
     R"("contrastStatus":"poor","edgeStrengthStatus":"not-evaluated","sharpnessStatus":{"warning":null}})",
     writes_back(
         R"({"status":"warning","message":"m","brightnessStatus":"good","contrastStatus":"poor",)"
         R"("edgeStrengthStatus":"not-evaluated","sharpnessStatus":"warning","brightnessMean":null,)"
         R"("nearWhiteRatio":null,"contrastStandardDeviation":null,"edgeStrength":null,)"
         R"("sharpness":null})")},
    {"sharpness status required",
     R"({"status":"good","message":"m","brightnessStatus":"good",)"
     R"("contrastStatus":"good","edgeStrengthStatus":"good"})",
     refused("missing field `sharpnessStatus`")},
    {"array too short", R"(["good","m","good","good","good","good",1,2,3,4])",
     refused("invalid length 10, expected struct AutoMeasurementImageQuality with 11 elements")},
};

// Width and height are u32 and keep their integer form, while the clearances are floats: 640
// writes back as 640, but 12 as 12.0. Nine items are refused even though the tenth may be null.
const ReadCase kRoiGuidanceCases[] = {
    {"sizes are optional u32",
     R"(["good","m","good","warning","poor","not-evaluated",640,null,12,2.5])",
     writes_back(
         R"({"status":"good","message":"m","sizeStatus":"good","boundaryStatus":"warning",)"
         R"("coverageStatus":"poor","shapeStatus":"not-evaluated","roiWidth":640,"roiHeight":null,)"
         R"("boundaryClearancePixels":12.0,"targetClearancePixels":2.5})")},
    {"fractional width refused", R"(["good","m","good","good","good","good",640.5,null,null,null])",
     refused("invalid type: floating point `640.5`, expected u32")},
    {"array too short", R"(["good","m","good","good","good","good",1,2,3])",
     refused("invalid length 9, expected struct AutoMeasurementRoiGuidance with 10 elements")},
};

// calibrationQuality is kept as given, so Good passes there, while the other grades accept just
// their own lower-case texts. The sets are separate as well: fair is a valid featureQuality but is
// refused as the level.
const ReadCase kConfidenceCases[] = {
    {"calibration grade is free text", R"(["check","m","r","Good","warning","fair","ok"])",
     writes_back(R"({"level":"check","message":"m","reason":"r","calibrationQuality":"Good",)"
                 R"("roiQuality":"warning","featureQuality":"fair","resultStatus":"ok"})")},
    {"confidence texts", R"(["fair","m","r","good","warning","fair","ok"])",
     refused("unknown variant `fair`, expected one of `unknown`, `good`, `check`, `poor`")},
    {"result status texts", R"(["good","m","r","good","warning","fair","Ok"])",
     refused("unknown variant `Ok`, expected one of `not-run`, `not-supported`, `measured`, `ok`, "
             "`ng`, `warning`, `error`, `not-evaluated`")},
    {"array too short", R"(["good","m","r","good","warning","fair"])",
     refused("invalid length 6, expected struct AutoMeasurementConfidence with 7 elements")},
};

// No member has a default, so the full object writes back unchanged, and leaving out the count is
// refused in both the object and the array.
const ReadCase kTrustworthinessCases[] = {
    {"all five members",
     R"({"status":"poor","message":"m","mainIssue":"i","nextAction":"a",)"
     R"("evaluatedIndicatorCount":4})",
     writes_back(R"({"status":"poor","message":"m","mainIssue":"i","nextAction":"a",)"
                 R"("evaluatedIndicatorCount":4})")},
    {"count required", R"({"status":"poor","message":"m","mainIssue":"i","nextAction":"a"})",
     refused("missing field `evaluatedIndicatorCount`")},
    {"array too short", R"(["poor","m","i","a"])",
     refused("invalid length 4, expected struct AutoMeasurementTrustworthiness with 5 elements")},
};

// The four tables need separate loops because the record type is a template argument of
// expect_case and cannot be taken from the row.
TEST(AutoMeasurementIndicatorRecords, ReadTheSameInEveryForm) {
  for (const Form form : kAllForms) {
    for (const ReadCase& row : kImageQualityCases) {
      expect_case<model::AutoMeasurementImageQuality>(row, form, /*ignore_position=*/true);
    }
    for (const ReadCase& row : kRoiGuidanceCases) {
      expect_case<model::AutoMeasurementRoiGuidance>(row, form, /*ignore_position=*/true);
    }
    for (const ReadCase& row : kConfidenceCases) {
      expect_case<model::AutoMeasurementConfidence>(row, form, /*ignore_position=*/true);
    }
    for (const ReadCase& row : kTrustworthinessCases) {
      expect_case<model::AutoMeasurementTrustworthiness>(row, form, /*ignore_position=*/true);
    }
  }
}

// Items are read in order and the first one must be a ROI quality record, so five numbers fail on
// the type of the first item before the length matters. The empty array has nothing to read and so
// reports the length.
TEST(AutoMeasurementDiagnosticsRecord, ArrayNeedsAllSix) {
  expect_case<model::AutoMeasurementDiagnostics>(
      {"five", "[1,2,3,4,5]",
       refused("invalid type: integer `1`, expected struct AutoMeasurementRoiQuality")},
      Form::kBorrowed);
  expect_case<model::AutoMeasurementDiagnostics>(
      {"empty", "[]",
       refused("invalid length 0, expected struct AutoMeasurementDiagnostics with 6 elements")},
      Form::kBorrowed);
}

// Builds its input from the writer's own output, so it keeps working when the nested records gain
// members, as long as repeatability is written last.
TEST(AutoMeasurementDiagnosticsRecord, RepeatabilityAbsentOrNullIsNone) {
  const std::string diagnostics = compact(model::AutoMeasurementDiagnostics{});
  // Guards the cut below: the suffix is 22 characters long, 1 for the comma, 15 for the quoted
  // key, 1 for the colon, 4 for null and 1 for the brace. If the ending changed, cutting 22 would
  // damage the text.
  ASSERT_TRUE(diagnostics.ends_with(R"(,"repeatability":null})")) << diagnostics;
  // Removes the key together with its comma and the closing brace, then puts the brace back so
  // that the text is valid JSON again.
  const std::string without_key = diagnostics.substr(0, diagnostics.size() - 22) + "}";
  for (const Form form : kAllForms) {
    for (const std::string& text : {diagnostics, without_key}) {
      const auto read = read_as<model::AutoMeasurementDiagnostics>(text, form);
      ASSERT_TRUE(read.has_value()) << form << ": " << read.error().display();
      // Both texts must give the default record, so a missing key and a null one cannot be told
      // apart after reading.
      EXPECT_EQ(*read, model::AutoMeasurementDiagnostics{});
    }
  }
}

}  // namespace
}  // namespace kestrum::records
