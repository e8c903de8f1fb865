// The CSV carries the names exactly as the operator typed them, blanks included, so that a
// spreadsheet shows what was sent; the PDF, meant for reading, trims them.
#include "application/reports/build_inspection_report_text.hpp"

#include <array>

#include "base/csv_report_row.hpp"
#include "base/format_report_number.hpp"
#include "base/trim_white_space.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::application {
namespace {

// Turns one inspection export request into two texts: a CSV table and a list of readable lines.
// Both walk the ROI results in stored order and take decision words from decision_text, so a
// decision reads the same in each. The table is tied together by position alone: the values listed
// for a row must follow the order of these column names, and the compiler does not notice a swap.
// Adding a column means changing this array, its size and the row together.
constexpr std::array<std::string_view, 27> kHeader{
    "ReportId",         "ReferenceId",  "ProjectName",     "FrameSource",       "RoiId",
    "RoiName",          "X",            "Y",               "Width",             "Height",
    "AlignedX",         "AlignedY",     "LocalOffsetX",    "LocalOffsetY",      "LocalMatchScore",
    "LocalRefinementStatus", "DifferencePercent", "ThresholdPercent", "DifferencePixels", "TotalPixels",
    "OutOfBounds",      "FailureReason", "Decision",       "AlignmentStatus",   "AlignmentOffsetX",
    "AlignmentOffsetY", "AlignmentScore"};

std::string text(auto number) { return std::to_string(number); }

std::string decision_text(model::ReferenceInspectionDecision decision) {
  return std::string(records::enum_text(decision));
}

}  // namespace

std::string report_name_or_na(std::string_view name) {
  const std::string_view trimmed = base::trim_white_space(name);
  return trimmed.empty() ? std::string("N/A") : std::string(trimmed);
}

std::string build_inspection_results_csv(std::string_view report_id,
                                         const model::InspectionReportExportRequest& record) {
  const model::ReferenceInspectionResult& result = record.result;
  // The same vector carries the header first and then each row; the assignment in the loop
  // replaces its whole content, so no cell survives from the row before.
  std::vector<std::string> cells(kHeader.begin(), kHeader.end());
  // Rows are appended with nothing put between them here, so the line end has to come from
  // csv_report_row.
  std::string csv = base::csv_report_row(cells);
  for (const auto& roi : result.roi_results) {
    // The report, project, source and alignment values belong to the whole inspection and repeat
    // in every row, so each row can be read alone. A missing failure reason becomes an empty cell
    // rather than a dropped one, which would shift the columns after it.
    cells = {std::string(report_id),
             result.reference_id,
             record.project_name,
             record.frame_source,
             roi.roi_id,
             roi.roi_name,
             text(roi.roi.x),
             text(roi.roi.y),
             text(roi.roi.width),
             text(roi.roi.height),
             text(roi.aligned_x),
             text(roi.aligned_y),
             text(roi.local_offset_x),
             text(roi.local_offset_y),
             base::format_report_number(roi.local_match_score),
             roi.local_refinement_status,
             base::format_report_fixed(roi.difference_percent, 2),
             base::format_report_fixed(roi.threshold_percent, 2),
             text(roi.difference_pixels),
             text(roi.total_pixels),
             roi.out_of_bounds ? "true" : "false",
             roi.failure_reason.value_or(""),
             decision_text(roi.decision),
             result.alignment_status,
             text(result.alignment_offset_x),
             text(result.alignment_offset_y),
             base::format_report_number(result.alignment_score)};
    csv += base::csv_report_row(cells);
  }
  return csv;
}

std::vector<std::string> build_inspection_report_lines(const model::InspectionReportExportRequest& record) {
  const model::ReferenceInspectionResult& result = record.result;
  // One decimal more than in the table: 1.23456 reads "1.235" here and "1.23" in the CSV.
  auto percent = [](double value) { return base::format_report_fixed(value, 3); };
  // The counts and the overall percentage are taken as stored in the result, not added up again
  // from the ROI list. The braces in unsigned{...} refuse a narrowing conversion, so a pixel
  // threshold type that unsigned cannot hold would not compile.
  std::vector<std::string> lines{
      "Project: " + report_name_or_na(record.project_name),
      "Frame source: " + report_name_or_na(record.frame_source),
      "Reference ID: " + result.reference_id,
      "Frame: " + text(result.frame_size.width) + " x " + text(result.frame_size.height),
      "Final result: " + decision_text(result.decision),
      "ROI count: " + text(result.roi_count) + " | NG: " + text(result.ng_count) + " | Failed: " +
          text(result.failed_count),
      "Difference: " + percent(result.difference_percent) + "% | inspected pixels: " + text(result.inspected_pixels),
      "Threshold: " + percent(result.comparison.difference_threshold_percent) +
          "% | pixel threshold: " + text(unsigned{result.comparison.pixel_threshold}) +
          " | noise reduction: " + (result.comparison.noise_reduction_enabled ? "true" : "false"),
      "Alignment: " + result.alignment_status + " | offset: " + text(result.alignment_offset_x) + ", " +
          text(result.alignment_offset_y) + " | score: " + base::format_report_number(result.alignment_score),
      "",
      "ROI results",
  };
  for (const auto& roi : result.roi_results) {
    // The first percentage is the measured difference, the second the limit of this ROI, as in
    // "diff 1.500% / 2.000%". The failure reason follows the local offset after one space, without
    // a bar.
    lines.push_back(roi.roi_name + " | " + decision_text(roi.decision) + " | diff " + percent(roi.difference_percent) +
                    "% / " + percent(roi.threshold_percent) + "% | aligned " + text(roi.aligned_x) + "," +
                    text(roi.aligned_y) + " | local " + text(roi.local_offset_x) + "," + text(roi.local_offset_y) +
                    " " + roi.failure_reason.value_or(""));
  }
  // An empty line sets the closing note apart; with no ROI results the heading above still stands,
  // followed directly by this gap.
  lines.emplace_back();
  lines.emplace_back("Full precision data and artifact paths are in JSON/CSV.");
  return lines;
}

}  // namespace kestrum::application
