// The text of a manual measurement report: the twelve metric cells of one result (two
// decimals, empty when not finite or not of its kind), the 18-column CSV table and the PDF
// lines (calibration as "mm/px" with six decimals, or "Not calibrated").
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/manual_measurement.hpp"
#include "model/report.hpp"

namespace kestrum::application {

// Value, Unit, PixelDistance, LengthMm, WidthMm, HeightMm, AreaMm2, AngleDegrees, RadiusMm,
// DiameterMm, CircumferenceMm, PerimeterMm.
using MeasurementMetricCells = std::array<std::string, 12>;
MeasurementMetricCells measurement_metric_cells(const model::ManualMeasurementMetrics& metrics);

// "line", "rectangle", "angle", "circle" or "polygon".
std::string_view measurement_variant_name(const model::ManualMeasurementMetrics& metrics);

// Without the byte order mark.
std::string build_measurement_results_csv(const model::ManualMeasurementReportExportRequest& record);

std::vector<std::string> build_measurement_report_lines(const model::ManualMeasurementReportExportRequest& record);

}  // namespace kestrum::application
