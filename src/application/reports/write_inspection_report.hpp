// Writes the folder of one inspection report from the kept evidence: "current_raw.jpg" and
// "reference_raw.jpg" always; "reference_annotated.jpg" (ROI outlines in decision colours)
// and "difference_highlight.jpg" (NG pixels red, aligned outlines) with annotated images;
// "inspection_results.csv" and "inspection_report.pdf" when asked; "inspection_result.json"
// last, so a folder that holds it is complete. The first failure ends the export with its
// error; what was published before it stays, and no result JSON is written.
//
// Usage (the export's work unit, on a blocking worker):
//   auto receipt = write_inspection_report(ports, inspections_root, name, record, current_rgb, reference_rgb);
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "application/reports/new_report_id.hpp"
#include "model/command_error.hpp"
#include "model/report.hpp"
#include "pdf/report_font_cell.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

inline constexpr std::string_view kInspectionReportFolder = "Inspections";
inline constexpr std::string_view kInspectionReportTitle = "KESTRUM Inspection Report";

// `record` holds the kept result and reference; both frames have the result's frame size.
std::expected<model::ReportArtifactReceipt, model::CommandError> write_inspection_report(
    const platform::DurablePorts& ports, const platform::Path& inspections_root, const ReportName& name,
    const model::InspectionReportExportRequest& record, std::span<const std::uint8_t> current_rgb,
    std::span<const std::uint8_t> reference_rgb, const pdf::ReportFontCell& font = pdf::embedded_report_font_cell());

}  // namespace kestrum::application
