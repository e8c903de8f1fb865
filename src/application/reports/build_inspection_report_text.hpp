// The text of an inspection report: the per-ROI CSV table (27 columns, one row per ROI
// result, the header alone for none; the project and source as sent) and the PDF lines
// (project and source trimmed, "N/A" when blank; percentages with three decimals).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/report.hpp"

namespace kestrum::application {

// Without the byte order mark.
std::string build_inspection_results_csv(std::string_view report_id, const model::InspectionReportExportRequest& record);

std::vector<std::string> build_inspection_report_lines(const model::InspectionReportExportRequest& record);

// The trimmed text, or "N/A" when nothing is left: the PDF's stand-in for a blank name.
std::string report_name_or_na(std::string_view text);

}  // namespace kestrum::application
