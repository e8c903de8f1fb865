// Every text of the run is written as the run holds it: the report is the record of what the
// workflow saw, so nothing is trimmed or replaced. The table's JSON cells carry the whole
// record behind a row, so nothing the rounded Value cell leaves out is lost to a spreadsheet;
// the compact writer cannot fail (a non-finite number becomes null), so they are never empty.
#include "application/reports/build_workflow_report_text.hpp"

#include <array>

#include "base/csv_report_row.hpp"
#include "base/format_fixed.hpp"
#include "base/format_report_number.hpp"
#include "records/auto_measurement_results.hpp"
#include "records/enum_texts.hpp"
#include "records/inspection.hpp"
#include "records/recipe_validation.hpp"

namespace kestrum::application {
namespace {

// Turns one workflow run into two texts, a CSV table and a list of report lines, by walking the
// run's blocks in a fixed order and leaving out the optional ones it does not hold. For the table,
// each block is turned into Row values, and Table puts the run's own columns in front of them and
// appends to one growing string. The line builder appends to a vector, which it also hands to the
// ROI and tool formatters. The order of these names must match the cell order in Table::add, since
// nothing but position ties them together.
constexpr std::array<std::string_view, 11> kHeader{"Section", "RunId",    "RecipeName", "WorkflowStatus",
                                                   "ItemId",  "ItemName", "Status",     "Value",
                                                   "Unit",    "Message",  "DetailsJson"};

// Serves enums and counts alike. The parameter is taken by value, so decltype gives the plain type
// and the enum test also works for const fields; anything else goes to std::to_string. Measured
// numbers go through the base formatters instead, which set the decimals.
std::string text(auto value) {
  if constexpr (std::is_enum_v<decltype(value)>) {
    return std::string(records::enum_text(value));
  } else {
    return std::to_string(value);
  }
}

// At least two digits: 01, 09, 10, 123.
std::string step_number(std::uint32_t index) { return (index < 10 ? "0" : "") + std::to_string(index); }

// The cells after RunId, RecipeName and WorkflowStatus.
struct Row {
  // A view, so the text behind it must live until add has run; the callers here pass literals.
  // Rows are brace-filled by position and nearly all fields are strings, so two swapped cells
  // would still compile.
  std::string_view section;
  std::string item_id;
  std::string item_name;
  std::string status;
  std::string value;
  std::string unit;
  std::string message;
  // Empty for summary and error rows, which have no record of their own.
  std::string details_json;
};

class Table {
 public:
  // Writes the header at once, so a run that adds no rows still gives a table with its column
  // names.
  explicit Table(const model::WorkflowRunResult& run)
      : run_id_(run.run_id), recipe_name_(run.recipe_name), status_(text(run.overall_status)) {
    std::vector<std::string> cells(kHeader.begin(), kHeader.end());
    csv_ = base::csv_report_row(cells);
  }
  // Moves the row's cells but copies the three run columns, because the next row needs them again.
  // Three run cells plus the eight of Row fill the eleven columns.
  void add(Row row) {
    const std::vector<std::string> cells{std::string(row.section), run_id_, recipe_name_, status_,
                                         std::move(row.item_id), std::move(row.item_name), std::move(row.status),
                                         std::move(row.value), std::move(row.unit), std::move(row.message),
                                         std::move(row.details_json)};
    csv_ += base::csv_report_row(cells);
  }
  // Moves the text out, so it has to be the last call on the table.
  std::string take() { return std::move(csv_); }

 private:
  std::string run_id_, recipe_name_, status_, csv_;
};

// One row per summary line, each carrying the severity of the whole block; no lines, no rows.
void add_summary(Table& table, std::string_view section, const std::string& severity,
                 const std::vector<std::string>& summary_lines) {
  for (const auto& line : summary_lines) table.add({section, "", "summary", severity, "", "", line, ""});
}

}  // namespace

std::string build_workflow_results_csv(const model::WorkflowRunResult& run) {
  Table table(run);
  for (const auto& step : run.step_results) {
    // The step index is not padded here: step 3 is "3" in the table and "03" in the report lines.
    table.add({"workflow-step", text(step.step_index), step.step_name, text(step.status), "", "",
               step.message.value_or(""), records::to_json(step.detail_lines)});
  }
  if (run.inspection_result) {
    for (const auto& roi : run.inspection_result->roi_results) {
      table.add({"inspection-roi", roi.roi_id, roi.roi_name, text(roi.decision),
                 base::format_report_fixed(roi.difference_percent, 2), "%", roi.failure_reason.value_or(""),
                 records::to_json(roi)});
    }
  }
  if (run.auto_measurement_result) {
    for (const auto& tool : run.auto_measurement_result->results) {
      // Serialised once per tool, then copied into each of its rows, so any single row carries the
      // tool's full record.
      const std::string details = records::to_json(tool);
      // A tool without values would vanish from the table if only the loop below wrote rows; this
      // one row keeps its status and message. The loop then has nothing to add.
      if (tool.values.empty()) {
        table.add({"auto-measurement", tool.tool_id, tool.tool_name, text(tool.status), "", "", tool.message, details});
      }
      for (const auto& value : tool.values) {
        // A tool "Gap" with values labelled "Min" and "Max" gives two rows, "Gap / Min" and "Gap /
        // Max", with the same id, status and message.
        table.add({"auto-measurement", tool.tool_id, tool.tool_name + " / " + value.label, text(tool.status),
                   base::format_report_fixed(value.value, 2), value.unit, tool.message, details});
      }
    }
  }
  const auto& validation = run.validation_result;
  for (const auto& issue : validation.issues) {
    table.add({"workflow-validation", issue.code, text(issue.category), text(issue.severity), "", "", issue.message,
               records::to_json(issue)});
  }
  add_summary(table, "workflow-validation", text(validation.severity), validation.summary_lines);
  if (run.execution_preview) {
    for (const auto& step : run.execution_preview->steps) {
      table.add({"workflow-preview", text(step.step_index), step.title, text(step.severity), "", "", step.status_text,
                 records::to_json(step.detail_lines)});
    }
    add_summary(table, "workflow-preview", text(run.execution_preview->severity), run.execution_preview->summary_lines);
  }
  // Only the section and the message are filled, besides the run columns.
  if (run.error_message) table.add({"workflow-error", "", "", "", "", "", *run.error_message, ""});
  return table.take();
}

void format_inspection_roi_report_lines(std::span<const model::ReferenceRoiInspectionResult> rois,
                                        std::vector<std::string>& lines) {
  for (const auto& roi : rois) {
    // With no failure reason the line still ends in " | ", so the number of fields stays the same.
    lines.push_back(roi.roi_name + " | " + text(roi.decision) + " | " + base::format_fixed(roi.difference_percent, 3) +
                    "% | " + roi.failure_reason.value_or(""));
  }
}

void format_auto_measurement_tool_report_lines(std::span<const model::AutoMeasurementToolResult> tools,
                                               std::vector<std::string>& lines) {
  for (const auto& tool : tools) {
    std::string values;
    for (const auto& value : tool.values) {
      // The separator goes in only from the second value on: "Width 1.2000 mm | Height 3.4000 mm".
      // A tool with no values leaves an empty field between its status and its message.
      if (!values.empty()) values += " | ";
      values += value.label + " " + base::format_fixed(value.value, 4) + " " + value.unit;
    }
    lines.push_back(tool.tool_name + " | " + text(tool.status) + " | " + values + " | " + tool.message);
  }
}

std::vector<std::string> build_workflow_report_lines(const model::WorkflowRunResult& run) {
  std::vector<std::string> lines{
      "Run ID: " + run.run_id,
      "Recipe: " + run.recipe_name + " | revision " + text(run.recipe_revision),
      "Frame source: " + run.frame_source,
      "Overall status: " + text(run.overall_status),
      "Configuration fingerprint: " + run.configuration_fingerprint,
  };
  if (run.error_message) lines.push_back("Error: " + *run.error_message);
  // Captures the output list by reference and indents each entry by four spaces under its step;
  // used for run steps and preview steps.
  auto detail = [&](const std::vector<std::string>& detail_lines) {
    for (const auto& entry : detail_lines) lines.push_back("    " + entry);
  };

  // Adds an empty string, the blank line that sets one block apart from the next.
  lines.emplace_back();
  lines.emplace_back("Workflow steps");
  for (const auto& step : run.step_results) {
    lines.push_back(step_number(step.step_index) + " " + step.step_name + " | " + text(step.status) + " | " +
                    step.message.value_or(""));
    detail(step.detail_lines);
  }

  const auto& validation = run.validation_result;
  lines.emplace_back();
  lines.push_back("Validation: " + text(validation.severity));
  // The summary comes before the issues here, while the table puts it after them.
  lines.insert(lines.end(), validation.summary_lines.begin(), validation.summary_lines.end());
  for (const auto& issue : validation.issues) {
    lines.push_back(text(issue.severity) + " [" + text(issue.category) + "] " + issue.code + ": " + issue.message);
    if (issue.next_action) lines.push_back("    Next: " + *issue.next_action);
  }

  if (const auto& preview = run.execution_preview) {
    lines.emplace_back();
    lines.push_back("Execution preview: " + text(preview->severity));
    lines.insert(lines.end(), preview->summary_lines.begin(), preview->summary_lines.end());
    for (const auto& step : preview->steps) {
      lines.push_back(step_number(step.step_index) + " " + step.title + " | " + text(step.severity) + " | " +
                      step.status_text);
      detail(step.detail_lines);
    }
  }

  if (const auto& inspection = run.inspection_result) {
    lines.emplace_back();
    lines.emplace_back("Inspection");
    // The counts and the overall difference are taken from the result as stored, not recounted
    // from the ROI list that follows.
    lines.push_back(text(inspection->decision) + " | " + text(inspection->roi_count) + " ROI | " +
                    text(inspection->ng_count) + " NG | " + text(inspection->failed_count) + " failed | " +
                    base::format_fixed(inspection->difference_percent, 3) + "% difference");
    format_inspection_roi_report_lines(inspection->roi_results, lines);
  }

  if (const auto& measurement = run.auto_measurement_result) {
    lines.emplace_back();
    lines.emplace_back("Auto Measurement");
    lines.push_back(text(measurement->tool_count) + " tools | " + text(measurement->measured_count) + " measured | " +
                    text(measurement->ok_count) + " OK | " + text(measurement->ng_count) + " NG | " +
                    text(measurement->warning_count) + " warning | " + text(measurement->error_count) + " error");
    format_auto_measurement_tool_report_lines(measurement->results, lines);
  }
  return lines;
}

}  // namespace kestrum::application
