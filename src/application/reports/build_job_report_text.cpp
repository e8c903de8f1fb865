// Texts from the records are quoted where CSV needs it; fixed words, enumeration texts and
// numbers never need it and are written as they are.
#include "application/reports/build_job_report_text.hpp"

#include "application/reports/build_inspection_report_text.hpp"
#include "application/reports/build_measurement_report_text.hpp"
#include "base/csv_report_row.hpp"
#include "base/format_fixed.hpp"
#include "base/format_report_number.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::application {
namespace {

// Builds the results table and the readable lines of a job report from whichever parts the request
// holds. An absent inspection, automatic run or workflow adds no table row, but is named as "Not
// included" in the lines. Every table row passes through row, which joins its cells without
// quoting, so text from the records must go through q first. Both builders keep the same order of
// inspection, manual, automatic and workflow, and both take manual values from
// measurement_metric_cells.
std::string row(std::string_view section, std::string_view name, std::string_view status, std::string_view value,
                std::string_view unit, std::string_view evidence_id) {
  std::string line(section);
  for (std::string_view cell : {name, status, value, unit, evidence_id}) {
    line.push_back(',');
    line += cell;
  }
  line.push_back('\n');
  return line;
}

// The result is a temporary that row sees only as a view. It lives until the end of the full
// expression, so q has to be called inside the row call; a view kept from it for later would
// dangle.
std::string q(std::string_view text) { return base::csv_escape_report_field(text); }

std::string traced(std::string_view label, const std::optional<std::string>& report_id) {
  return std::string(label) + (report_id ? *report_id : "Not exported separately");
}

}  // namespace

std::string build_job_results_csv(const model::JobReportExportRequest& request) {
  std::string csv = "section,name,status,value,unit,evidence_id\n";
  // The condition tests whether the optional holds a result, not what the result says, so a failed
  // inspection still gets its row.
  if (const auto& inspection = request.inspection_result) {
    csv += row("inspection", "reference inspection", records::enum_text(inspection->decision),
               base::format_report_fixed(inspection->difference_percent, 2), "percent",
               q(inspection->evidence_context_id));
  }
  for (const model::ManualMeasurementResult& result : request.manual_measurement_results) {
    // Cells 0 and 1 are the main value and its unit, already formatted as text: a rectangle gives
    // "W 12.50 x H 8.00" and "mm".
    const MeasurementMetricCells cells = measurement_metric_cells(result.metrics);
    csv += row("manual", q(result.label), "measured", q(cells[0]), q(cells[1]), q(result.evidence_id));
  }
  if (const auto& run = request.auto_measurement_result) {
    for (const model::AutoMeasurementToolResult& tool : run->results) {
      const std::string_view status = records::enum_text(tool.status);
      // A tool without values gets one row with empty value and unit, so its status is not lost.
      // The loop below then runs zero times, while a tool with three values gives three rows that
      // repeat the status.
      if (tool.values.empty()) csv += row("auto", q(tool.tool_name), status, "", "", q(run->run_id));
      for (const model::AutoMeasurementValue& value : tool.values) {
        // Tool name and label are joined before quoting, so a comma in either one puts quotes
        // around the whole cell. Quoting the parts separately would leave quotes in the middle of
        // the field.
        csv += row("auto", q(tool.tool_name + " / " + value.label), status, base::format_report_fixed(value.value, 2),
                   q(value.unit), q(run->run_id));
      }
    }
  }
  if (const auto& workflow = request.workflow_result) {
    // The two empty cells keep the evidence id in the sixth column: "workflow,Recipe
    // A,done,,,run-1".
    csv += row("workflow", q(workflow->recipe_name), q(workflow->overall_status), "", "", q(workflow->run_id));
  }
  return csv;
}

std::vector<std::string> build_job_report_lines(const model::JobReportExportRequest& request) {
  std::vector<std::string> lines{"Project: " + report_name_or_na(request.project_name),
                                 "Frame source: " + report_name_or_na(request.frame_source), "", "Result summary"};
  const auto& inspection = request.inspection_result;
  // Three decimals here against two in the table: 12.3456 reads "12.346" in this line and "12.35"
  // in the CSV.
  lines.push_back("Inspection: " + (inspection ? std::string(records::enum_text(inspection->decision)) + " | " +
                                                     std::to_string(inspection->roi_count) + " ROI | " +
                                                     base::format_fixed(inspection->difference_percent, 3) +
                                                     "% difference"
                                               : std::string("Not included")));
  lines.push_back("Manual Measurement: " + std::to_string(request.manual_measurement_results.size()) + " result(s)");
  const auto& run = request.auto_measurement_result;
  // The counts come from the run as stored; the tools listed further down are not counted again.
  lines.push_back("Auto Measurement: " +
                  (run ? std::to_string(run->measured_count) + " measured | " + std::to_string(run->ok_count) +
                             " OK | " + std::to_string(run->ng_count) + " NG | " + std::to_string(run->warning_count) +
                             " warning | " + std::to_string(run->error_count) + " error"
                       : std::string("Not included")));
  lines.push_back("Workflow: " + (request.workflow_result ? request.workflow_result->overall_status
                                                          : std::string("Not included")));
  if (!request.manual_measurement_results.empty()) {
    lines.insert(lines.end(), {"", "Manual Measurement results"});
    for (const model::ManualMeasurementResult& result : request.manual_measurement_results) {
      const MeasurementMetricCells cells = measurement_metric_cells(result.metrics);
      lines.push_back(result.label + " | " + cells[0] + " " + cells[1]);
    }
  }
  // This block depends on the run being present, so a run without tools still gets its heading;
  // the manual block above depends on its list not being empty.
  if (run) {
    lines.insert(lines.end(), {"", "Auto Measurement results"});
    for (const model::AutoMeasurementToolResult& tool : run->results) {
      // The bar before the first value is already part of this text, so the loop adds one only
      // from the second value on, as in "Width 1.500 mm | Height 2.000 mm".
      std::string line = tool.tool_name + " | " + std::string(records::enum_text(tool.status)) + " | ";
      for (std::size_t i = 0; i < tool.values.size(); ++i) {
        const model::AutoMeasurementValue& value = tool.values[i];
        if (i > 0) line += " | ";
        line += value.label + " " + base::format_fixed(value.value, 3) + " " + value.unit;
      }
      lines.push_back(std::move(line));
    }
  }
  lines.insert(lines.end(), {"", "Traceability"});
  // The explicit optional type gives both branches of the conditional a common type; a plain
  // string and nullopt have none.
  auto id_of = [](const std::optional<model::ReportArtifactReceipt>& receipt) {
    return receipt ? std::optional<std::string>(receipt->report_id) : std::nullopt;
  };
  lines.push_back(traced("Inspection evidence report: ", id_of(request.inspection_artifacts)));
  lines.push_back(traced("Manual evidence report: ", id_of(request.manual_measurement_artifacts)));
  // The workflow's report id is itself optional, so an absent workflow and a workflow without a
  // report read the same.
  lines.push_back(traced("Workflow evidence report: ",
                         request.workflow_result ? request.workflow_result->report_id : std::nullopt));
  return lines;
}

}  // namespace kestrum::application
