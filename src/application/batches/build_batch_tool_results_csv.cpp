// "batch_tool_results.csv": one line per automatic measurement tool result of every ledger
// run, in run and tool order; runs without an automatic measurement result give no line.
// Tool-level enumerations are written by their UpperCamelCase names, as spreadsheet users
// know them from the tool panels; the run-level ones keep their JSON texts.
#include <array>

#include "application/batches/batch_csv.hpp"
#include "records/auto_measurement_geometry.hpp"
#include "records/auto_measurement_repeatability.hpp"
#include "records/auto_measurement_results.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::application {
namespace {

// Turns the automatic measurement tool results of a batch ledger into CSV text appended to a
// caller's string. A whole build writes the header once, then passes each run to the per-run
// function, which works out the run-level cells and has the row builder add one line per tool. The
// header and the per-run function can also be called on their own, and KeptBatchTexts does so to
// keep each run's lines and join them later. The order of names here is the column order, which
// the row builder must follow cell by cell.
constexpr std::array<std::string_view, 29> kHeader = {
    "BatchId",       "RunId",          "RunStartedAtMs", "RecipeName",     "RecipeMode",
    "WorkflowStatus", "InspectionResult", "InspectionNgCount", "ToolIndex", "ToolId",
    "ToolName",      "ToolType",       "EvaluationMode", "ResultStatus",   "Quality",
    "QualityScore",  "PointCount",     "SupportRatio",   "Message",        "ValuesJson",
    "GeometryJson",  "RoiQuality",     "ImageQuality",   "RoiGuidance",    "Confidence",
    "Trustworthiness", "RepeatabilityJson", "OutputFolder", "ResultJsonPath"};

// Gives a nested record as compact JSON in a string of its own, so that it can go into a single
// cell. The 128 bytes reserved are only a starting capacity, and longer records grow the string.
template <class T>
std::string json_cell(const T& record) {
  std::string text;
  text.reserve(128);
  records::write_json(record, text);
  return text;
}

}  // namespace

// The compact writer turns a number that is not finite into null instead of refusing it, so
// no detail cell stops the build ("batch_csv_json_failed") with this writer.
std::expected<void, model::CommandError> build_batch_tool_result_row(
    const model::BatchSessionInfo& session, const model::WorkflowRunResult& run,
    const model::AutoMeasurementToolResult& tool, std::size_t tool_index, std::string_view inspection_text,
    std::uint32_t inspection_ng_count, std::string& out) {
  const auto& d = tool.diagnostics;
  // A tool without repeatability data still gets a cell, holding the JSON text null, so the later
  // columns keep their places.
  const std::string repeatability = d.repeatability ? json_cell(*d.repeatability) : std::string("null");
  // Cells are matched to kHeader by position alone: a column added, removed or moved here needs
  // the same change there.
  BatchCsvLine(out)
      .text(session.batch_id)
      .text(run.run_id)
      .integer(run.started_at_ms)
      .text(run.recipe_name)
      .text(records::enum_text(run.recipe_mode))
      .text(records::enum_text(run.overall_status))
      .text(inspection_text)
      .integer(inspection_ng_count)
      .integer(tool_index)
      .text(tool.tool_id)
      .text(tool.tool_name)
      .text(records::display_name(tool.tool_type))
      .text(records::display_name(tool.evaluation_mode))
      .text(records::display_name(tool.status))
      .text(records::display_name(tool.quality.level))
      .number(tool.quality.score)
      .integer(tool.quality.point_count)
      .number(tool.quality.support_ratio)
      .text(tool.message)
      .text(json_cell(tool.values))
      .text(json_cell(tool.geometry))
      .text(records::display_name(d.roi_quality.status))
      .text(records::display_name(d.image_quality.status))
      .text(records::display_name(d.roi_guidance.status))
      .text(records::display_name(d.confidence.level))
      .text(records::display_name(d.trustworthiness.status))
      .text(repeatability)
      .text(run.output_folder)
      .text(run.result_json_path)
      .end();
  return {};
}

void append_batch_tool_results_csv_header(std::string& out) { build_batch_csv_line(kHeader, out); }

std::expected<void, model::CommandError> append_batch_tool_results_csv_lines(const model::BatchSessionInfo& session,
                                                                             const model::WorkflowRunResult& run,
                                                                             std::string& out) {
  if (!run.auto_measurement_result) return {};
  // These stay empty and 0 for a run without an inspection result, so a count of 0 means no NG
  // only when the InspectionResult cell is filled.
  std::string_view inspection_text;
  std::uint32_t inspection_ng_count = 0;
  if (run.inspection_result) {
    inspection_text = records::enum_text(run.inspection_result->decision);
    inspection_ng_count = run.inspection_result->ng_count;
  }
  // Tool indexes start at 1 and restart for each run: a run with three tools gives 1, 2 and 3, and
  // the next run begins at 1 again.
  std::size_t index = 1;
  for (const auto& tool : run.auto_measurement_result->results) {
    auto row = build_batch_tool_result_row(session, run, tool, index++, inspection_text, inspection_ng_count, out);
    // Rows appended before a failure stay in the string, so a caller must discard it on error.
    if (!row) return row;
  }
  return {};
}

// A ledger without runs gives the header alone. KeptBatchTexts puts a byte order mark before its
// header, a step not taken here.
std::expected<std::string, model::CommandError> build_batch_tool_results_csv(const model::BatchLedger& ledger) {
  std::string out;
  append_batch_tool_results_csv_header(out);
  for (const model::WorkflowRunResult& run : ledger.runs) {
    // The first failing run ends the build, and the partial text is dropped with the local string.
    if (auto lines = append_batch_tool_results_csv_lines(ledger.session, run, out); !lines) {
      return std::unexpected(std::move(lines.error()));
    }
  }
  return out;
}

}  // namespace kestrum::application
