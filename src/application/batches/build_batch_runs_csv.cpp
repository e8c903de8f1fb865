// "batch_runs.csv": one line per run item, paired by position with the ledger's run for its
// folder and result path; a ledger whose lists differ in length gives the shorter count.
#include <algorithm>
#include <array>

#include "application/batches/batch_csv.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::application {
namespace {

// Turns the ledger's runs into CSV text, with the header and the data lines going through the same
// cell writer. The whole-file builder only strings together the two append functions, so a caller
// that keeps lines piece by piece gets the same bytes for the same positions. Names here and cells
// in the line function are matched by order alone: a column added, dropped or moved in one must
// change in the other.
constexpr std::array<std::string_view, 24> kHeader = {
    "Index",          "BatchId",          "RunId",          "StartedAtMs",      "RecipeName",
    "RecipeMode",     "WorkflowStatus",   "InspectionResult", "RoiCount",       "NgCount",
    "AutoToolCount",  "AutoMeasuredCount", "AutoOkCount",   "AutoNgCount",      "AutoWarningCount",
    "AutoErrorCount", "FirstToolName",    "FirstMeasurementValue", "FirstMeasurementUnit",
    "FirstMeasurementStatus", "FirstMeasurementQuality", "Message", "OutputFolder", "ResultJsonPath"};

}  // namespace

void append_batch_runs_csv_header(std::string& out) { build_batch_csv_line(kHeader, out); }

void append_batch_runs_csv_line(std::string_view batch_id, std::size_t position, const model::BatchRunItem& item,
                                const model::WorkflowRunResult& run, std::string& out) {
  // The temporary lives until the end of this statement, which keeps the chained references valid,
  // and it starts with no cell written, so no line begins with a comma. An absent measurement
  // value still takes its cell, which keeps the later columns in place.
  BatchCsvLine(out)
      .integer(position)
      .text(batch_id)
      .text(item.run_id)
      .integer(item.started_at_ms)
      .text(item.recipe_name)
      .text(records::enum_text(item.recipe_mode))
      .text(records::enum_text(item.workflow_status))
      .text(item.inspection_result)
      .integer(item.roi_count)
      .integer(item.ng_count)
      .integer(item.auto_measurement_tool_count)
      .integer(item.auto_measurement_measured_count)
      .integer(item.auto_measurement_ok_count)
      .integer(item.auto_measurement_ng_count)
      .integer(item.auto_measurement_warning_count)
      .integer(item.auto_measurement_error_count)
      .text(item.first_tool_name)
      .number(item.first_measurement_value)
      .text(item.first_measurement_unit)
      .text(item.first_measurement_status)
      .text(item.first_measurement_quality)
      .text(item.message)
      .text(run.output_folder)
      .text(run.result_json_path)
      .end();
}

std::string build_batch_runs_csv(const model::BatchLedger& ledger) {
  std::string out;
  append_batch_runs_csv_header(out);
  const auto& items = ledger.session.run_items;
  const std::size_t count = std::min(items.size(), ledger.runs.size());
  for (std::size_t i = 0; i < count; ++i) {
    append_batch_runs_csv_line(ledger.session.batch_id, i + 1, items[i], ledger.runs[i], out);
  }
  return out;
}

}  // namespace kestrum::application
