// Writes a unified job report folder: "job_results.csv" and "job_report.pdf" when asked, then
// "job_report.json" (the request and the receipt) last, each published whole. A request with
// no result at all is refused before any folder is made.
#pragma once

#include <expected>
#include <string_view>

#include "application/reports/new_report_id.hpp"
#include "model/command_error.hpp"
#include "model/report.hpp"
#include "pdf/report_font_cell.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

inline constexpr std::string_view kJobReportFolder = "JobReports";

std::expected<model::ReportArtifactReceipt, model::CommandError> write_job_report(
    const platform::DurablePorts& ports, const platform::Path& job_reports_root, const ReportName& name,
    const model::JobReportExportRequest& request, const pdf::ReportFontCell& font = pdf::embedded_report_font_cell());

}  // namespace kestrum::application
