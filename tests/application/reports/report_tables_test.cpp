// The tables and PDF lines of the two reports, cell by cell: the inspection's 27 columns and
// 14 kinds of line (names as sent in the CSV, trimmed or "N/A" in the PDF, two decimals in
// the table and three in the lines, absent numbers empty), and the measurement's metric cells
// of every kind, its JSON cells and its calibration line.
#include <gtest/gtest.h>

#include <limits>

#include "application/reports/build_inspection_report_text.hpp"
#include "application/reports/build_measurement_report_text.hpp"
#include "application/reports/report_fixture.hpp"
#include "base/csv_report_row.hpp"

namespace kestrum::application {
namespace {

// Stands for a number that could not be measured. Expectations compare the text made from it,
// since NaN is not equal to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The text must end in a newline, because the loop stops when start lands on the size just after
// the last one. Quotes are not parsed, so a cell with a line break inside would be split in two.
std::vector<std::string> lines_of(const std::string& csv) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < csv.size()) {
    const std::size_t end = csv.find('\n', start);
    out.push_back(csv.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Every number is set by hand without running the engine, so the expected cells can be exact. The
// comma in the project name and the quotes in the frame source force CSV quoting, and the negative
// offsets show that signs survive.
model::InspectionReportExportRequest one_roi_record() {
  model::InspectionReportExportRequest record;
  record.project_name = "  Line, 3  ";
  record.frame_source = "Cam \"A\"";
  record.result.reference_id = "ref-1";
  record.result.frame_size = {1280, 720};
  record.result.decision = model::ReferenceInspectionDecision::Ng;
  // The whole-frame difference of 1.25 is unlike the ROI's 2.5, so a column or line that took the
  // wrong one would show.
  record.result.difference_percent = 1.25;
  record.result.inspected_pixels = 3000;
  record.result.roi_count = 1;
  record.result.ng_count = 1;
  record.result.comparison = {2.0, 40, true};
  record.result.alignment_status = "success";
  record.result.alignment_offset_x = -3;
  record.result.alignment_offset_y = 2;
  // Seven decimals on purpose: the texts round to six, giving 0.987654.
  record.result.alignment_score = 0.9876543;
  model::ReferenceRoiInspectionResult roi;
  roi.roi_id = "r1";
  roi.roi_name = "Slot";
  roi.roi = {10, 20, 30, 40};
  roi.aligned_x = -1;
  roi.aligned_y = 22;
  // No local match score is set next to these offsets, which is why the expected row has an empty
  // cell between -2 and disabled.
  roi.local_offset_x = 1;
  roi.local_offset_y = -2;
  roi.local_refinement_status = "disabled";
  // Agrees with the pixel counts below: 30 of 1200 pixels are 2.5 percent, above the threshold of
  // 2.0.
  roi.difference_percent = 2.5;
  roi.threshold_percent = 2.0;
  roi.difference_pixels = 30;
  roi.total_pixels = 1200;
  roi.decision = model::ReferenceInspectionDecision::Ng;
  record.result.roi_results.push_back(roi);
  return record;
}

TEST(InspectionReportText, TheCsvRowCarriesEveryColumnInOrder) {
  const auto rows = lines_of(build_inspection_results_csv("inspection-1-abcd0123", one_roi_record()));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0],
            "ReportId,ReferenceId,ProjectName,FrameSource,RoiId,RoiName,X,Y,Width,Height,AlignedX,AlignedY,"
            "LocalOffsetX,LocalOffsetY,LocalMatchScore,LocalRefinementStatus,DifferencePercent,ThresholdPercent,"
            "DifferencePixels,TotalPixels,OutOfBounds,FailureReason,Decision,AlignmentStatus,AlignmentOffsetX,"
            "AlignmentOffsetY,AlignmentScore");
  // The field with a comma is quoted and keeps its outer blanks, and quotes inside a field are
  // doubled. The two other empty-looking spots are the unset match score and the failure reason,
  // which still take up their columns.
  EXPECT_EQ(rows[1],
            "inspection-1-abcd0123,ref-1,\"  Line, 3  \",\"Cam \"\"A\"\"\",r1,Slot,10,20,30,40,-1,22,1,-2,,disabled,"
            "2.50,2.00,30,1200,false,,ng,success,-3,2,0.987654");
}

TEST(InspectionReportText, TheLinesFollowTheirFixedOrder) {
  auto record = one_roi_record();
  // The reason is joined to the end of the ROI line by a blank, without a bar of its own.
  record.result.roi_results[0].failure_reason = "ROI outside the frame";
  // Set although no expected line shows it: the match score belongs to the table and must not turn
  // up in the PDF lines.
  record.result.roi_results[0].local_match_score = 0.5;
  const std::vector<std::string> expected{
      "Project: Line, 3",
      "Frame source: Cam \"A\"",
      "Reference ID: ref-1",
      "Frame: 1280 x 720",
      "Final result: ng",
      "ROI count: 1 | NG: 1 | Failed: 0",
      "Difference: 1.250% | inspected pixels: 3000",
      "Threshold: 2.000% | pixel threshold: 40 | noise reduction: true",
      "Alignment: success | offset: -3, 2 | score: 0.987654",
      "",
      "ROI results",
      "Slot | ng | diff 2.500% / 2.000% | aligned -1,22 | local 1,-2 ROI outside the frame",
      "",
      "Full precision data and artifact paths are in JSON/CSV.",
  };
  EXPECT_EQ(build_inspection_report_lines(record), expected);
}

TEST(InspectionReportText, BlankNamesAndAbsentNumbersAndNoRois) {
  auto record = one_roi_record();
  record.project_name = "   ";
  record.frame_source = "";
  record.result.alignment_score.reset();
  // The full record gives 14 lines, and dropping its single ROI leaves 13. The heading "ROI
  // results" stays, followed directly by the blank line.
  record.result.roi_results.clear();
  const auto lines = build_inspection_report_lines(record);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "Project: N/A");
  EXPECT_EQ(lines[1], "Frame source: N/A");
  // The missing score leaves its label in place with nothing after it, so the line keeps its
  // shape.
  EXPECT_EQ(lines[8], "Alignment: success | offset: -3, 2 | score: ");
  EXPECT_EQ(lines[10], "ROI results");
  EXPECT_EQ(lines[11], "");
  // The table keeps the blanks as sent.
  auto with_roi = one_roi_record();
  with_roi.project_name = "   ";
  with_roi.result.roi_results[0].difference_percent = kNaN;
  const auto rows = lines_of(build_inspection_results_csv("id", with_roi));
  EXPECT_TRUE(rows[1].starts_with("id,ref-1,   ,")) << rows[1];
  // The NaN difference becomes an empty cell between the refinement status and the threshold; the
  // columns after it do not shift.
  EXPECT_NE(rows[1].find(",disabled,,2.00,"), std::string::npos) << rows[1];
}

TEST(MeasurementReportText, MetricCellsOfEveryKind) {
  using M = model::ManualMeasurementMetrics;
  // The cells follow the CSV header from Value to PerimeterMm: first the display value and its
  // unit, then ten metric columns of which each kind fills only its own.
  struct Case {
    M metrics;
    std::string variant;
    MeasurementMetricCells cells;
  };
  // The second line case shows that a NaN length empties both Value and LengthMm but keeps the
  // unit. A rectangle's pixel sizes 25, 6 and 150 have no cells, 89.999 degrees rounds to 90.00,
  // and a circle shows its diameter as the value, not its radius.
  const Case cases[] = {
      {M{M::Line{120.0, 12.5}}, "line", {"12.50", "mm", "120.00", "12.50", "", "", "", "", "", "", "", ""}},
      {M{M::Line{120.0, kNaN}}, "line", {"", "mm", "120.00", "", "", "", "", "", "", "", "", ""}},
      {M{M::Rectangle{25, 6, 150, 12.5, 3.0, 37.5}}, "rectangle",
       {"W 12.50 x H 3.00", "mm", "", "", "12.50", "3.00", "37.50", "", "", "", "", ""}},
      {M{M::Angle{89.999}}, "angle", {"90.00", "deg", "", "", "", "", "", "90.00", "", "", "", ""}},
      {M{M::Circle{1, 2, 10, 5.0, 10.0, 31.4159, 78.5398}}, "circle",
       {"10.00", "mm diameter", "", "", "", "", "78.54", "", "5.00", "10.00", "31.42", ""}},
      {M{M::Polygon{4, 40, 100, 20.0, 25.0}}, "polygon",
       {"20.00", "mm perimeter", "", "", "", "", "25.00", "", "", "", "", "20.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    EXPECT_EQ(measurement_variant_name(c.metrics), c.variant);
    EXPECT_EQ(measurement_metric_cells(c.metrics), c.cells);
  }
}

TEST(MeasurementReportText, TheCsvAndLinesWithAndWithoutCalibration) {
  auto record = testing::measurement_record();
  const auto rows = lines_of(build_measurement_results_csv(record));
  // One header and the fixture's three results.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0],
            "MeasurementId,Label,Type,Value,Unit,PixelDistance,LengthMm,WidthMm,HeightMm,AreaMm2,AngleDegrees,"
            "RadiusMm,DiameterMm,CircumferenceMm,PerimeterMm,MmPerPixel,GeometryJson,MetricsJson");
  // The scale is written as 0.5, without the two fixed decimals of the metric cells. In the JSON
  // cells integer coordinates print as 1 while metrics keep a decimal point, as in 29.0, and each
  // quote is doubled by the CSV rules.
  EXPECT_EQ(rows[1],
            "m1,Gap,line,14.50,mm,29.00,14.50,,,,,,,,,0.5,"
            "\"{\"\"type\"\":\"\"line\"\",\"\"point1\"\":{\"\"x\"\":1,\"\"y\"\":1},\"\"point2\"\":{\"\"x\"\":30,\"\"y\"\":1}}\","
            "\"{\"\"type\"\":\"\"line\"\",\"\"pixelDistance\"\":29.0,\"\"lengthMillimeters\"\":14.5}\"");
  // The lines are built while the calibration is still set; the record is changed only after this
  // comparison.
  const auto lines = build_measurement_report_lines(record);
  const std::vector<std::string> head{"Project: Line 3", "Frame source: Synthetic camera", "Frame: 32 x 24",
                                      "Calibration: 0.500000 mm/px (10 mm / 20.000 px)", "Measurement count: 3", "",
                                      "Measurement results", "Gap | line | 14.50 mm", "Pad | rectangle | W 12.50 x H 3.00 mm",
                                      "Hole | circle | 4.00 mm diameter", "",
                                      "Full geometry and metric data are in JSON/CSV."};
  EXPECT_EQ(lines, head);

  record.calibration.reset();
  // std::get throws unless the first result is a line, so this depends on the order in the
  // fixture.
  std::get<model::ManualMeasurementMetricsLine>(record.results[0].metrics.value).length_millimeters = kNaN;
  // Both changes show in one row: Value is empty through the NaN length, and the ten cells from
  // LengthMm to MmPerPixel are empty too. The leading newline ties the match to the start of a
  // row.
  EXPECT_NE(build_measurement_results_csv(record).find("\nm1,Gap,line,,mm,29.00,,,,,,,,,,,\"{"), std::string::npos);
  const auto uncalibrated = build_measurement_report_lines(record);
  EXPECT_EQ(uncalibrated[3], "Calibration: Not calibrated");
  // The empty value leaves two blanks in front of the unit.
  EXPECT_EQ(uncalibrated[7], "Gap | line |  mm");
}

// Only the distance is replaced, so scale and pixel length no longer agree with it; the line
// prints the stored numbers without deriving one from another.
TEST(MeasurementReportText, TheCalibrationDistanceIsTheShortestTextThatReadsBack) {
  auto record = testing::measurement_record();
  // The opening bracket and the unit enclose the digits, so "10.0" or extra decimals would not
  // match. The last case asks for all 22 digits where an exponent would be shorter.
  const std::pair<double, std::string> cases[] = {{10.0, "(10 mm"}, {0.1, "(0.1 mm"}, {12.345678901, "(12.345678901 mm"},
                                                  {1e21, "(1000000000000000000000 mm"}};
  for (const auto& [distance, text] : cases) {
    record.calibration->real_distance_millimeters = distance;
    EXPECT_NE(build_measurement_report_lines(record)[3].find(text), std::string::npos) << distance;
  }
}

}  // namespace
}  // namespace kestrum::application
