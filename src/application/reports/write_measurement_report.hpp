// Writes the folder of one manual measurement report from the frozen frame: "current_raw.jpg"
// always; "measurement_annotated.jpg" (calibration line and measurements drawn) with
// annotated images; "measurement_results.csv" and "measurement_report.pdf" when asked;
// "measurement_result.json" last, so a folder that holds it is complete. The first failure
// ends the export with its error; what was published before it stays.
//
// Usage (the export's work unit, on a blocking worker):
//   auto receipt = write_measurement_report(ports, measurements_root, name, record, frame_rgb);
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

inline constexpr std::string_view kMeasurementReportFolder = "Measurements";
inline constexpr std::string_view kMeasurementReportTitle = "KESTRUM Measurement Report";

// `record` holds the kept results; the frame has the record's frame size.
std::expected<model::ReportArtifactReceipt, model::CommandError> write_measurement_report(
    const platform::DurablePorts& ports, const platform::Path& measurements_root, const ReportName& name,
    const model::ManualMeasurementReportExportRequest& record, std::span<const std::uint8_t> frame_rgb,
    const pdf::ReportFontCell& font = pdf::embedded_report_font_cell());

}  // namespace kestrum::application
