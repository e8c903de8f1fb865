// The text of a unified job report: the six-column results table (one row per inspection,
// manual result, automatic value or value-less tool, and workflow run) and the PDF lines
// (summary, the manual and automatic blocks when there is something to list, traceability).
#pragma once

#include <string>
#include <vector>

#include "model/report.hpp"

namespace kestrum::application {

// Without the byte order mark.
std::string build_job_results_csv(const model::JobReportExportRequest& request);

std::vector<std::string> build_job_report_lines(const model::JobReportExportRequest& request);

}  // namespace kestrum::application
