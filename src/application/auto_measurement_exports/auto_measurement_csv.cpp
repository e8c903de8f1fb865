/*
 * Builds the CSV text by starting from the header and appending one row per call of
 * auto_measurement_csv to the same string. Run and tool columns are repeated in every row, so each
 * row can be read without its neighbours. The header and the cell array are tied only by position.
 */
#include "application/auto_measurement_exports/auto_measurement_csv.hpp"

#include <array>

#include "base/csv_report_row.hpp"
#include "base/format_report_number.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::application {

// The names stand in the order of the cells array in auto_measurement_csv, so a column must be
// added, moved or removed in both places. The text ends its own line, so the first row can be
// appended directly.
const std::string_view kAutoMeasurementCsvHeader =
    "RunId,TimestampMs,RecipeName,FrameSource,FrameWidth,FrameHeight,ToolId,ToolName,ToolType,EvaluationMode,"
    "ResultStatus,ValueLabel,ResultValue,Unit,Pixels,Millimeters,ToleranceStatus,LowerLimit,UpperLimit,"
    "ToleranceUnit,FeatureQuality,OverallScore,RoiQuality,ImageQuality,RoiGuidance,Confidence,Trustworthiness,"
    "RepeatabilityStatus,RepeatabilitySampleCount,RepeatabilityRange,RepeatabilityStdDev,RepeatabilityUnit,"
    "Message,MainIssue,NextAction\n";

namespace {

std::string two_decimals(std::optional<double> value) { return value ? base::format_report_fixed(*value, 2) : ""; }

// Answers a std::string because a string_view does not convert to one implicitly, and the cells
// are strings.
template <typename E>
std::string text_of(E value) {
  return std::string(records::enum_text(value));
}

}  // namespace

std::string csv_quote_field(std::string_view text) { return base::csv_escape_report_field(text); }

// A null `value` stands for a tool that measured nothing: columns 12 to 20, ValueLabel to
// ToleranceUnit, stay empty while the tool's status, quality and messages are still written.
void auto_measurement_csv(std::string& lines, const model::AutoMeasurementExportRequest& request,
                          const model::AutoMeasurementToolResult& tool, const model::AutoMeasurementValue* value) {
  const model::AutoMeasurementBatchResult& run = request.result;
  const model::AutoMeasurementDiagnostics& diagnostics = tool.diagnostics;
  const auto& repeatability = diagnostics.repeatability;
  // The size is fixed at 35. An extra cell does not compile, but a missing one does: the later
  // cells move one column left and the last is empty. Columns 28 to 32 are empty when the tool has
  // no repeatability data.
  const std::array<std::string, 35> cells{
      run.run_id,
      std::to_string(run.created_at_ms),
      request.recipe_name,
      request.frame_source,
      std::to_string(run.frame_size.width),
      std::to_string(run.frame_size.height),
      tool.tool_id,
      tool.tool_name,
      text_of(tool.tool_type),
      text_of(tool.evaluation_mode),
      text_of(tool.status),
      value ? value->label : "",
      value ? two_decimals(value->value) : "",
      value ? value->unit : "",
      value ? two_decimals(value->pixels) : "",
      value ? two_decimals(value->millimeters) : "",
      value ? text_of(value->tolerance.status) : "",
      value ? two_decimals(value->tolerance.lower_limit) : "",
      value ? two_decimals(value->tolerance.upper_limit) : "",
      value ? value->tolerance.unit : "",
      text_of(tool.quality.level),
      base::format_report_number(tool.quality.score),
      text_of(diagnostics.roi_quality.status),
      text_of(diagnostics.image_quality.status),
      text_of(diagnostics.roi_guidance.status),
      text_of(diagnostics.confidence.level),
      text_of(diagnostics.trustworthiness.status),
      repeatability ? text_of(repeatability->quality) : "",
      repeatability ? std::to_string(repeatability->valid_runs) : "",
      repeatability ? two_decimals(repeatability->range) : "",
      repeatability ? two_decimals(repeatability->std_dev) : "",
      repeatability ? repeatability->unit : "",
      tool.message,
      diagnostics.trustworthiness.main_issue,
      diagnostics.trustworthiness.next_action,
  };
  lines += base::csv_report_row(cells);
}

std::string auto_measurement_csv_text(const model::AutoMeasurementExportRequest& request) {
  std::string lines(kAutoMeasurementCsvHeader);
  for (const model::AutoMeasurementToolResult& tool : request.result.results) {
    // The two lines exclude each other: a tool with no values gets one row here and none from the
    // loop. Two tools with zero and three values give four rows, five lines with the header. A run
    // without tools gives the header alone.
    if (tool.values.empty()) auto_measurement_csv(lines, request, tool, nullptr);
    for (const model::AutoMeasurementValue& value : tool.values) auto_measurement_csv(lines, request, tool, &value);
  }
  return lines;
}

}  // namespace kestrum::application
