// Reading and writing of the repeatability summary: thirteen none-able statistics kept apart
// (mean beside average, stdDev beside standardDeviation), none against empty lists, and the
// diagnostic status texts for its grade.
#include <gtest/gtest.h>

#include "support/record_forms.hpp"
#include "records/auto_measurement_repeatability.hpp"

namespace kestrum::records {
namespace {

using namespace testing;

// One parsed-value form and two text forms; a row must end the same way in the three of them.
constexpr Form kAllForms[] = {Form::kBorrowed, Form::kSlice, Form::kStream};

// Builds an object with just the required members. Both arguments must be string literals, because
// they are joined to their neighbours at compile time. The quality argument carries its own JSON
// quotes, and extra starts with a comma since it lands after timestampMs; an empty literal adds
// nothing.
#define KESTRUM_SUMMARY(quality, extra)                                                           \
  R"({"toolId":"t1","toolName":"Gap","toolType":"gap","source":"Live frames","runsRequested":3,)" \
  R"("runsCompleted":3,"runs":3,"validRuns":1,"unit":"px","quality":)" quality                    \
  R"(,"message":"Repeatability could not be evaluated under the current setup.","values":[10],)"  \
  R"("timestampMs":5)" extra "}"

// The same reading written in full: 13 given members plus 13 nulls make the 26 that the array form
// asks for. The integer 10 in values comes back as 10.0 because the elements are f64.
constexpr std::string_view kSummaryWithoutStatistics =
    R"({"toolId":"t1","toolName":"Gap","toolType":"gap","source":"Live frames","runsRequested":3,)"
    R"("runsCompleted":3,"runs":3,"validRuns":1,"average":null,"mean":null,"minimum":null,)"
    R"("maximum":null,"range":null,"standardDeviation":null,"stdDev":null,"unit":"px",)"
    R"("quality":"not-evaluated","message":"Repeatability could not be evaluated under the current )"
    R"(setup.","values":[10.0],"widthRange":null,"heightRange":null,"widthStandardDeviation":null,)"
    R"("heightStandardDeviation":null,"widthValues":null,"heightValues":null,"timestampMs":5})";

// Absent and null both give none for the optional lists, while values is required and refuses
// null. With source and timestampMs both missing, the refusal names source, the earlier member.
// The array row holds 25 elements and stops before timestampMs; by position even the nulls must be
// present, so it is refused by its length.
const ReadCase kSummaryCases[] = {
    {"thirteen required members suffice", KESTRUM_SUMMARY(R"("not-evaluated")", ""),
     writes_back(kSummaryWithoutStatistics)},
    {"null lists are none",
     KESTRUM_SUMMARY(R"("not-evaluated")", R"(,"widthValues":null,"heightValues":null)"),
     writes_back(kSummaryWithoutStatistics)},
    {"grade uses the diagnostic texts", KESTRUM_SUMMARY(R"("fair")", ""),
     refused("unknown variant `fair`, expected one of `not-evaluated`, `good`, `warning`, `poor`")},
    {"values refuses null",
     R"({"toolId":"t1","toolName":"Gap","toolType":"gap","source":"s",)"
     R"("runsRequested":0,"runsCompleted":0,"runs":0,"validRuns":0,"unit":"px","quality":"good",)"
     R"("message":"m","values":null,"timestampMs":5})",
     refused("invalid type: null, expected a sequence")},
    {"list elements are numbers",
     R"({"toolId":"t1","toolName":"Gap","toolType":"gap","source":"s",)"
     R"("runsRequested":0,"runsCompleted":0,"runs":0,"validRuns":0,"unit":"px","quality":"good",)"
     R"("message":"m","values":[1,"2"],"timestampMs":5})",
     refused(R"(invalid type: string "2", expected f64)")},
    {"source named before timestamp",
     R"({"toolId":"t1","toolName":"Gap","toolType":"gap",)"
     R"("runsRequested":0,"runsCompleted":0,"runs":0,"validRuns":0,"unit":"px","quality":"good",)"
     R"("message":"m","values":[]})",
     refused("missing field `source`")},
    {"array needs all 26",
     R"(["t1","Gap","gap","s",2,2,2,2,null,null,null,null,null,null,null,"px",)"
     R"("good","m",[],null,null,null,null,null,null])",
     refused("invalid length 25, expected struct AutoMeasurementRepeatabilitySummary with 26 "
             "elements")},
};

TEST(AutoMeasurementRepeatabilitySummaryRecord, ReadsTheSameInEveryForm) {
  for (const Form form : kAllForms) {
    for (const ReadCase& row : kSummaryCases) {
      // The text forms can add a line and column to a refusal. The table leaves them out, so the
      // position is ignored and one expected text serves the three forms.
      expect_case<model::AutoMeasurementRepeatabilitySummary>(row, form, /*ignore_position=*/true);
    }
  }
}

TEST(AutoMeasurementRepeatabilitySummaryRecord, LikeStatisticsAndListsStayApart) {
  // Sets one of each look-alike pair and leaves its partner out, so a reader that filled both from
  // one key would fail below.
  const std::string text =
      KESTRUM_SUMMARY(R"("good")", R"(,"mean":10.02,"standardDeviation":0.02,"widthValues":[])");
  for (const Form form : kAllForms) {
    const auto read = read_as<model::AutoMeasurementRepeatabilitySummary>(text, form);
    // Ends the test on a refused read, since the lines below dereference the result.
    ASSERT_TRUE(read.has_value()) << form << ": " << read.error().display();
    EXPECT_EQ(read->mean, 10.02);
    EXPECT_FALSE(read->average.has_value());
    EXPECT_EQ(read->standard_deviation, 0.02);
    EXPECT_FALSE(read->std_dev.has_value());
    ASSERT_TRUE(read->width_values.has_value());
    // An empty list must stay a list: [] is written back as [], and null is kept for none.
    EXPECT_TRUE(read->width_values->empty());
    EXPECT_FALSE(read->height_values.has_value());
    EXPECT_TRUE(compact(*read).find(R"("widthValues":[],"heightValues":null)") !=
                std::string::npos);
  }
}

}  // namespace
}  // namespace kestrum::records
