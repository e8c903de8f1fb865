// The CSV table of an automatic-measurement export: one row per measured value of each tool
// (a tool without values gives one row with the value columns empty), 35 columns, lines ended
// by a line feed. Numbers have two decimals, the quality score up to six; a number that is
// not finite, or absent, is an empty cell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/auto_measurement_requests.hpp"

namespace kestrum::application {

// The 35 column names joined by commas and a line feed (438 bytes).
extern const std::string_view kAutoMeasurementCsvHeader;

// The report CSV quoting: a field with a comma, double quote, CR or LF is quoted.
std::string csv_quote_field(std::string_view text);

void auto_measurement_csv(std::string& lines, const model::AutoMeasurementExportRequest& request,
                          const model::AutoMeasurementToolResult& tool, const model::AutoMeasurementValue* value);

// The header, then every row, without the byte order mark.
std::string auto_measurement_csv_text(const model::AutoMeasurementExportRequest& request);

}  // namespace kestrum::application
