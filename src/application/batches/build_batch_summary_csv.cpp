// "batch_summary.csv": the header and one line for the whole Batch, from its session and
// the session's automatic measurement summary (whose quality counts have no column).
#include <array>

#include "application/batches/batch_csv.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::application {
namespace {

// Builds the header and a single data line from the session alone, so no runs are needed. The 25
// names match the 25 cells written below by order only, so both must change together.
constexpr std::array<std::string_view, 25> kHeader = {
    "BatchId",      "RecipeName",        "RecipeMode",       "StartedAtMs",      "FinishedAtMs",
    "Status",       "TotalCount",        "PassCount",        "FailCount",        "WarningCount",
    "ErrorCount",   "PassRate",          "AutoMeasurementRunCount", "AutoMeasuredCount", "AutoOkCount",
    "AutoNgCount",  "AutoWarningCount",  "AutoErrorCount",   "AutoOkRate",       "AutoNgRate",
    "AutoAverageValue", "AutoMinValue",  "AutoMaxValue",     "AutoUnit",         "OutputFolder"};

}  // namespace

std::string build_batch_summary_csv(const model::BatchSessionInfo& s) {
  std::string out;
  build_batch_csv_line(kHeader, out);
  const auto& a = s.auto_measurement_summary;
  // One named writer serves the whole line, because the branch below breaks the chain and the
  // comma state must carry across it.
  BatchCsvLine line(out);
  line.text(s.batch_id).text(s.recipe_name).text(records::enum_text(s.recipe_mode)).integer(s.started_at_ms);
  // Either branch adds exactly one cell; without the empty one, a Batch not yet finished would
  // show its status under FinishedAtMs.
  if (s.finished_at_ms) {
    line.integer(*s.finished_at_ms);
  } else {
    line.text("");
  }
  // Counts are written as whole numbers, rates and values as trimmed decimals: 0.5 becomes
  // 0.500000, then 0.5.
  line.text(records::enum_text(s.status))
      .integer(s.total_count)
      .integer(s.pass_count)
      .integer(s.fail_count)
      .integer(s.warning_count)
      .integer(s.error_count)
      .number(s.pass_rate)
      .integer(a.run_count)
      .integer(a.measured_count)
      .integer(a.ok_count)
      .integer(a.ng_count)
      .integer(a.warning_count)
      .integer(a.error_count)
      .number(a.ok_rate)
      .number(a.ng_rate)
      .number(a.average_value)
      .number(a.minimum_value)
      .number(a.maximum_value)
      .text(a.unit)
      .text(s.output_folder)
      .end();
  return out;
}

}  // namespace kestrum::application
