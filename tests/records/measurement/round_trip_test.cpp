// Every measurement record, fully populated (every optional member present, every list
// non-empty, numbers that need all 17 digits), written compact and pretty and read back in
// each form the record is read in, comes back equal.
#include <gtest/gtest.h>

#include <vector>

#include "support/record_forms.hpp"
#include "records/auto_measurement.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::records {
namespace {

using namespace testing;
using namespace model;

// These are arrays and not vectors because expect_round_trip deduces the number of forms from the
// array type. The first list is for records the manual record tests also read in two forms.
constexpr Form kValueForms[] = {Form::kBorrowed, Form::kOwned};
constexpr Form kBorrowedOnly[] = {Form::kBorrowed};
// Result records are read from a slice and a stream as well as borrowed, but not in the owned
// form.
constexpr Form kResultForms[] = {Form::kBorrowed, Form::kSlice, Form::kStream};

// Each record is written twice and each text is read once per form, so kResultForms makes six
// reads for one record. The comparison is between records, not texts: a member lost on the way is
// noticed only if its value differs from the default it would fall back to. That is why the sample
// records below are filled with distinct, non-default values. A NaN in a sample would fail, as it
// does not equal itself.
template <class Record, std::size_t N>
void expect_round_trip(const Record& record, const Form (&forms)[N]) {
  // The range-for keeps the temporary list alive until the loop ends, so both strings outlast the
  // reads made from them.
  for (const std::string& text : {compact(record), pretty(record)}) {
    for (const Form form : forms) {
      const auto read = read_as<Record>(text, form);
      // The value may be dereferenced below only if the read succeeded. On failure the macro
      // returns from this helper alone: the remaining forms of this record are skipped, while the
      // calling test goes on to its next record.
      ASSERT_TRUE(read.has_value()) << form << ": " << read.error().display() << "\n" << text;
      EXPECT_EQ(*read, record) << form << "\n" << text;
    }
  }
}

// The points are 300 and 400 apart, so 500 pixels, and 50 / 500 = 0.1. The creation time needs
// more than 32 bits.
CalibrationInfo calibration() {
  return {{100, 200}, {400, 600}, 0.1, 50.0, 500.0, {1280, 720}, 1'700'000'000'123};
}

// One entry per variant, and the order matters: tests pick the line by index 0, the angle by 2,
// the circle by 3 and the polygon by 4. 4294967295 is the largest u32.
std::vector<ManualMeasurementGeometry> geometries() {
  return {
      {ManualMeasurementGeometry::Line{{1, 2}, {4294967295, 3}}},
      {ManualMeasurementGeometry::Rectangle{{10, 20, 30, 40}}},
      {ManualMeasurementGeometry::Angle{{0, 0}, {5, 5}, {10, 0}}},
      {ManualMeasurementGeometry::Circle{{0, 5}, {5, 0}, {10, 5}}},
      {ManualMeasurementGeometry::Polygon{{{0, 0}, {10, 0}, {10, 10}}}},
  };
}

// Kept in step with geometries() at index 3, where both lists hold a circle that the manual result
// test combines. 0.1 + 0.2 is 0.30000000000000004 as a double, which a writer with fewer than 17
// digits would lose. 18446744073709551615 is the largest u64 and does not fit a double exactly, so
// an integer passed through a double would come back changed. The rectangle's area is not the
// product of its sides, which reading accepts.
std::vector<ManualMeasurementMetrics> metrics() {
  return {
      {ManualMeasurementMetrics::Line{0.1 + 0.2, 1e-7}},
      {ManualMeasurementMetrics::Rectangle{4294967295, 3, 18446744073709551615ull, 1.5, 0.3, 0.45}},
      {ManualMeasurementMetrics::Angle{-0.0}},
      {ManualMeasurementMetrics::Circle{1.0 / 3.0, 2.5, 3.0, 0.3, 0.6, 1.8849555921538759, 0.2827}},
      {ManualMeasurementMetrics::Polygon{3, 34.14213562373095, 50.5, 3.414, 0.505}},
  };
}

// Three members follow the argument: for 10 they are 10, 9 and 11. The tool holds tolerances for
// 10, 20 and 30, so a mix-up between them breaks the equality.
AutoMeasurementTolerance tolerance(double target) {
  return {true, AutoMeasurementToleranceMode::MinMax, target, 0.5, 0.25, target - 1, target + 1,
          "mm"};
}

// The quotes and the newline in the label make the writer escape and the reader undo it. The
// search area and the first tolerance must stay filled, because the tests dereference them without
// a check. Direction and polarity differ between the tool and its search area, so that reading one
// into the other would show.
AutoMeasurementTool tool() {
  return {"t1",
          "Gap \"A\"\n",
          AutoMeasurementToolType::RectangleWidthHeight,
          true,
          AutoMeasurementSearchRoi{"r1",
                                   "Search ROI",
                                   AutoMeasurementSearchRoiType::RectangleWidthHeight,
                                   {1, 2, 300, 400},
                                   AutoMeasurementDirection::Any,
                                   AutoMeasurementEdgePolarity::LightToDark,
                                   true,
                                   AutoMeasurementSearchAreaMode::FullFrame,
                                   "t1",
                                   5,
                                   18446744073709551615ull},
          {255, true, 4294967295, 0.45, 200},
          AutoMeasurementDirection::Vertical,
          AutoMeasurementEdgePolarity::DarkToLight,
          AutoMeasurementEvaluationMode::ToleranceCheck,
          tolerance(10),
          tolerance(20),
          tolerance(30)};
}

// The offset moves the first and third value: line(5) starts with 5 and has 105 in third place.
// Lines made with different offsets are unequal, which lets a record with several lines show a
// swap.
AutoMeasurementCandidateLine line(double offset) {
  return {offset, 1.25, offset + 100, 2.5, 0.7161599454704085, 0.98};
}

// tool_result() takes index 1, the edge pair with both lines and both point lists filled. The next
// entry has no first line and an empty first list, so an absent member and an empty list have to
// survive as well.
std::vector<AutoMeasurementGeometry> auto_geometries() {
  const std::vector<AutoMeasurementEdgePoint> points{{1.5, 2.0, 33.0}, {1e16, -3.0, 1.0}};
  return {
      {AutoMeasurementGeometry::None{}},
      {AutoMeasurementGeometry::EdgePair{AutoMeasurementDirection::Vertical, 10.5, 90.25, line(0),
                                         line(5), points, points}},
      {AutoMeasurementGeometry::EdgePair{
          AutoMeasurementDirection::Any, 1, 2, std::nullopt, line(5), {}, points}},
      {AutoMeasurementGeometry::Circle{320.5, 240.25, 50.125, points}},
      {AutoMeasurementGeometry::Rectangle{10, 20, 110, 70}},
  };
}

// Also used as the last part of diagnostics(), so a change here reaches the tool and batch
// results. 9.99 and 10.03 are 0.04 apart, the figure that follows them.
AutoMeasurementRepeatabilitySummary summary() {
  return {"t1",
          "Box",
          AutoMeasurementToolType::RectangleWidthHeight,
          "Live frames",
          3,
          3,
          3,
          2,
          10.0,
          10.01,
          9.99,
          10.03,
          0.04,
          0.0163299316185545,
          0.0163,
          "mm",
          AutoMeasurementDiagnosticStatus::Warning,
          "Width or height varies slightly under the current setup.",
          {10.0, 10.04},
          0.04,
          0.02,
          0.02,
          0.01,
          std::vector<double>{10.0, 10.04},
          std::vector<double>{5.0, 5.02},
          1'700'000'000'000};
}

// The edge pair must be present, since the result test dereferences it directly.
AutoMeasurementQuality quality() {
  return {AutoMeasurementQualityLevel::Fair,
          0.75,
          "Edges found.",
          120,
          0.9,
          0.35,
          0.8,
          AutoMeasurementEdgePairQuality{true, false, 0.9, 0.1, 4294967295, 7, 0.05, 0.5}};
}

// The parts are filled by position, with the complete summary() as the last one. Neighbouring
// status values often share a type, so a change of order may still compile.
AutoMeasurementDiagnostics diagnostics() {
  return {
      {AutoMeasurementDiagnosticStatus::Good, "ROI is usable.", "Contrast is high.", 128, 3, 250,
       247, 0.97, AutoMeasurementQualityLevel::Good, 120},
      {AutoMeasurementDiagnosticStatus::Warning, "Image is bright.",
       AutoMeasurementDiagnosticStatus::Warning, AutoMeasurementDiagnosticStatus::Good,
       AutoMeasurementDiagnosticStatus::Good, AutoMeasurementDiagnosticStatus::Poor, 200.5, 0.12,
       40.25, 18.5, 0.003},
      {AutoMeasurementDiagnosticStatus::Poor, "Enlarge the ROI.",
       AutoMeasurementDiagnosticStatus::Poor, AutoMeasurementDiagnosticStatus::Good,
       AutoMeasurementDiagnosticStatus::Warning, AutoMeasurementDiagnosticStatus::NotEvaluated, 300,
       400, 12.5, 3.25},
      {AutoMeasurementConfidenceLevel::Check, "Check the setup.", "ROI quality is marginal.",
       "good", AutoMeasurementDiagnosticStatus::Warning, AutoMeasurementQualityLevel::Fair,
       AutoMeasurementResultStatus::Ok},
      {AutoMeasurementDiagnosticStatus::Warning, "Usable with care.", "Lighting.", "Reduce glare.",
       5},
      summary(),
  };
}

// The judgement fits the numbers: 10.05 is greater than the 10.0 in the tolerance, as its message
// says. Only the label varies between calls.
AutoMeasurementValue value(const char* label) {
  return {label,
          100.5,
          10.05,
          10.05,
          "mm",
          {true, AutoMeasurementResultStatus::Ng, AutoMeasurementToleranceMode::TargetPlusMinus,
           9.5, 10.0, "mm", "Measured value is above upper limit."}};
}

// Joins the samples above into one result with two values, told apart by their labels.
AutoMeasurementToolResult tool_result() {
  return {"t1",
          "Box",
          AutoMeasurementToolType::RectangleWidthHeight,
          AutoMeasurementEvaluationMode::ToleranceCheck,
          AutoMeasurementResultStatus::Ng,
          quality(),
          "Measured value is above upper limit.",
          {value("Width"), value("Height")},
          auto_geometries()[1],
          diagnostics()};
}

// The deepest nesting here: batch, tool results, then values with their tolerances and diagnostics
// with the summary.
AutoMeasurementBatchResult batch_result() {
  return {"run-1", 18446744073709551615ull,       {1280, 720}, 2, 2, 1, 1, 0,
          0,       {tool_result(), tool_result()}};
}

// Records kept in recipes and projects are also converted to JSON values (import compares
// them); such a value reads back into the same record.
template <class Record>
void expect_value_round_trip(const Record& record) {
  // Goes from record to JSON value and back with no text between, so number formatting and string
  // escaping play no part. The reader gets a value of its own, and the record stays intact for the
  // comparison.
  auto read = from_owned_value<Record>(to_value(record));
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(*read, record);
}

// Parts of the tool are checked by themselves as well as inside it, so a failure in one part can
// be told from a failure in the whole.
TEST(MeasurementRecordsRoundTrip, ValueFormOfStoredRecords) {
  for (const auto& geometry : geometries()) expect_value_round_trip(geometry);
  expect_value_round_trip(ManualMeasurementDefinition{"m1", "Gap", geometries()[2]});
  expect_value_round_trip(calibration());
  const AutoMeasurementTool full = tool();
  expect_value_round_trip(full);
  expect_value_round_trip(*full.search_roi);
  expect_value_round_trip(full.edge_settings);
  expect_value_round_trip(*full.tolerance);
}

// The forms match those of the manual record tests: geometry, definition and calibration in both,
// metrics, requests and result as borrowed text.
TEST(MeasurementRecordsRoundTrip, ManualMeasurementRecords) {
  for (const auto& geometry : geometries()) expect_round_trip(geometry, kValueForms);
  for (const auto& metric : metrics()) expect_round_trip(metric, kBorrowedOnly);
  expect_round_trip(ManualMeasurementDefinition{"m1", "Gap", geometries()[4]}, kValueForms);
  expect_round_trip(calibration(), kValueForms);
  expect_round_trip(
      CalibrationRequest{"0123456789abcdef0123456789abcdef", {1, 2}, {3, 4}, 12.5, {640, 480}, 9},
      kBorrowedOnly);
  expect_round_trip(
      ManualMeasurementEvaluationRequest{
          "e1", {"m1", "Gap", geometries()[0]}, calibration(), {1280, 720}},
      kBorrowedOnly);
  // The hash is built with parentheses on purpose of meaning: they give 64 letters, while braces
  // would give a string of the two characters 64 and 'a'.
  expect_round_trip(
      ManualMeasurementResult{"m1", "Gap", geometries()[3], metrics()[3], "e1", "native-camera",
                              18446744073709551615ull, 1'700'000'000'000, std::string(64, 'a')},
      kBorrowedOnly);
}

// The same four records as in the value test, this time through compact and pretty text.
TEST(MeasurementRecordsRoundTrip, ToolConfigurationRecords) {
  const AutoMeasurementTool full = tool();
  expect_round_trip(full, kValueForms);
  expect_round_trip(*full.search_roi, kValueForms);
  expect_round_trip(full.edge_settings, kValueForms);
  expect_round_trip(*full.tolerance, kValueForms);
}

TEST(MeasurementRecordsRoundTrip, ResultRecords) {
  for (const auto& geometry : auto_geometries()) expect_round_trip(geometry, kResultForms);
  expect_round_trip(quality(), kResultForms);
  // The temporary quality lives until the end of the full expression, so the reference to its edge
  // pair stays valid during the call.
  expect_round_trip(*quality().edge_pair, kResultForms);
  const AutoMeasurementDiagnostics full = diagnostics();
  expect_round_trip(full.roi_quality, kResultForms);
  expect_round_trip(full.image_quality, kResultForms);
  expect_round_trip(full.roi_guidance, kResultForms);
  expect_round_trip(full.confidence, kResultForms);
  expect_round_trip(full.trustworthiness, kResultForms);
  expect_round_trip(full, kResultForms);
  expect_round_trip(summary(), kResultForms);
  expect_round_trip(value("Width"), kResultForms);
  expect_round_trip(value("Width").tolerance, kResultForms);
  expect_round_trip(tool_result(), kResultForms);
  expect_round_trip(batch_result(), kResultForms);
}

// The run request holds two tools, so a list of records with nested optional members is read back
// inside a request.
TEST(MeasurementRecordsRoundTrip, RequestRecords) {
  expect_round_trip(AutoMeasurementRunRequest{"run-1", 7, {tool(), tool()}, calibration()},
                    kBorrowedOnly);
  expect_round_trip(AutoMeasurementRepeatabilityRequest{"run-1", 7, tool(), calibration(), 10},
                    kBorrowedOnly);
  expect_round_trip(AutoMeasurementEdgePreviewRequest{tool()}, kBorrowedOnly);
  // Carries a whole batch result, which is thereby read inside another record too.
  expect_round_trip(AutoMeasurementExportRequest{"Bracket", "synthetic", batch_result()},
                    kBorrowedOnly);
}

// These answers are never read by the system; reading them back here shows that the writer
// keeps every member under a name of its own.
TEST(MeasurementRecordsRoundTrip, WrittenOnlyAnswers) {
  // The two sizes differ, so writing one under the other's key would be noticed.
  expect_round_trip(CalibrationQualityResult{CalibrationQualityLevel::Check,
                                             "Check the calibration.", "Frame size changed.", 500.0,
                                             0.1, Size{1280, 720}, Size{640, 480}, false},
                    kBorrowedOnly);
  expect_round_trip(AutoMeasurementExportReceipt{AutoMeasurementExportFormat::Csv, "/p/a.csv",
                                                 "auto_measurement_result.csv", "run-1", 5},
                    kBorrowedOnly);
  expect_round_trip(
      AutoMeasurementRepeatabilityResult{"run-1", 7, {1280, 720}, summary(), tool_result()},
      kBorrowedOnly);
  const std::vector<AutoMeasurementEdgePoint> points{{1.5, 2.0, 33.0}};
  // Lines made from 0, 1 and 2 are all unequal, so the three line members cannot trade places
  // unnoticed. The three point lists are equal and show only that each one is kept.
  expect_round_trip(AutoMeasurementEdgePreview{"t1",
                                               "r1",
                                               "Search ROI",
                                               AutoMeasurementToolType::Width,
                                               AutoMeasurementDirection::Vertical,
                                               AutoMeasurementEdgePolarity::DarkToLight,
                                               30,
                                               1,
                                               points,
                                               line(0),
                                               true,
                                               line(1),
                                               line(2),
                                               4294967295,
                                               0,
                                               points,
                                               points,
                                               AutoMeasurementQualityLevel::Good,
                                               AutoMeasurementResultStatus::Measured,
                                               "Edges found."},
                    kBorrowedOnly);
}

}  // namespace
}  // namespace kestrum::records
