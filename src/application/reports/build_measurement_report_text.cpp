// The geometry and metrics go into the table as their own JSON too, so that nothing the
// twelve rounded cells leave out is lost to a spreadsheet. The compact writer cannot fail (a
// non-finite number becomes null), so those cells are never empty.
#include "application/reports/build_measurement_report_text.hpp"

#include <charconv>
#include <cmath>
#include <variant>

#include "application/reports/build_inspection_report_text.hpp"
#include "base/csv_report_row.hpp"
#include "base/format_report_number.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::application {
namespace {

// Flattens manual measurements into a CSV table and readable lines, one row or line per result.
// Both go through measurement_metric_cells, which turns each kind of metrics into the same set of
// text cells, indexed by this enumeration. The table inserts all of them in a block, while the
// lines use only value and unit. The order here is therefore the column order from "Value" to
// "PerimeterMm" in kHeader, and the job report reads the first two by number, so all three must
// change together.
enum Cell { kValue, kUnit, kPixelDistance, kLengthMm, kWidthMm, kHeightMm, kAreaMm2, kAngleDegrees, kRadiusMm,
            kDiameterMm, kCircumferenceMm, kPerimeterMm };

// Eighteen columns are 3 that identify the measurement, 12 metric cells, then the calibration
// factor and the two JSON texts.
constexpr std::array<std::string_view, 18> kHeader{
    "MeasurementId", "Label",  "Type",    "Value",        "Unit",     "PixelDistance",
    "LengthMm",      "WidthMm", "HeightMm", "AreaMm2",    "AngleDegrees", "RadiusMm",
    "DiameterMm",    "CircumferenceMm", "PerimeterMm", "MmPerPixel", "GeometryJson", "MetricsJson"};

std::string two(double value) { return base::format_report_fixed(value, 2); }

// The shortest decimal text that reads back to the same double, never with an exponent.
std::string shortest(double value) {
  // to_chars would write infinity and NaN as words; they give an empty text instead.
  if (!std::isfinite(value)) return {};
  // Large enough for any finite double in fixed notation: the largest has 309 digits before the
  // point, the smallest need about 324 after it. That is why the error code of to_chars is not
  // looked at.
  char buffer[400];
  // No zeros are padded on: 25.4 gives "25.4" and 100.0 gives "100".
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, written.ptr);
}

}  // namespace

std::string_view measurement_variant_name(const model::ManualMeasurementMetrics& metrics) {
  // Names are picked by position, so they must follow the order of the variant's alternatives;
  // reordering those would mislabel results without a compile error. The returned view outlives
  // this local array because it points at a string literal.
  constexpr std::array<std::string_view, 5> kNames{"line", "rectangle", "angle", "circle", "polygon"};
  return kNames[metrics.value.index()];
}

MeasurementMetricCells measurement_metric_cells(const model::ManualMeasurementMetrics& metrics) {
  // Each kind of metrics fills only the cells it has; the others stay empty, so every row keeps
  // the same width.
  MeasurementMetricCells cells;
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        // The branches must be chosen at compile time: each metrics type has its own fields, and
        // an ordinary if would have to compile every branch for every type.
        if constexpr (std::is_same_v<M, model::ManualMeasurementMetricsLine>) {
          cells[kValue] = two(m.length_millimeters);
          cells[kUnit] = "mm";
          cells[kPixelDistance] = two(m.pixel_distance);
          cells[kLengthMm] = two(m.length_millimeters);
        } else if constexpr (std::is_same_v<M, model::ManualMeasurementMetricsRectangle>) {
          // The only value made of two numbers: 12.5 by 8 gives "W 12.50 x H 8.00". The separate
          // width and height cells keep them usable as numbers.
          cells[kValue] = "W " + two(m.width_millimeters) + " x H " + two(m.height_millimeters);
          cells[kUnit] = "mm";
          cells[kWidthMm] = two(m.width_millimeters);
          cells[kHeightMm] = two(m.height_millimeters);
          cells[kAreaMm2] = two(m.area_millimeters_squared);
        } else if constexpr (std::is_same_v<M, model::ManualMeasurementMetricsAngle>) {
          cells[kValue] = two(m.angle_degrees);
          cells[kUnit] = "deg";
          cells[kAngleDegrees] = two(m.angle_degrees);
        } else if constexpr (std::is_same_v<M, model::ManualMeasurementMetricsCircle>) {
          cells[kValue] = two(m.diameter_millimeters);
          cells[kUnit] = "mm diameter";
          cells[kRadiusMm] = two(m.radius_millimeters);
          cells[kDiameterMm] = two(m.diameter_millimeters);
          cells[kCircumferenceMm] = two(m.circumference_millimeters);
          cells[kAreaMm2] = two(m.area_millimeters_squared);
        } else {
          // Polygons arrive here by elimination. A new alternative of the variant would land here
          // too, and would compile if it had these two fields.
          cells[kValue] = two(m.perimeter_millimeters);
          cells[kUnit] = "mm perimeter";
          cells[kPerimeterMm] = two(m.perimeter_millimeters);
          cells[kAreaMm2] = two(m.area_millimeters_squared);
        }
      },
      metrics.value);
  return cells;
}

std::string build_measurement_results_csv(const model::ManualMeasurementReportExportRequest& record) {
  std::vector<std::string> cells(kHeader.begin(), kHeader.end());
  std::string csv = base::csv_report_row(cells);
  // One calibration covers the whole export, so its text is made once and repeated in each row;
  // without a calibration the column stays empty.
  const std::string mm_per_pixel =
      record.calibration ? base::format_report_number(record.calibration->millimeters_per_pixel) : std::string();
  for (const auto& result : record.results) {
    const MeasurementMetricCells metric = measurement_metric_cells(result.metrics);
    // The vector still holds the header or the previous row. Without clearing it, each row would
    // grow by another eighteen cells.
    cells.clear();
    cells.push_back(result.measurement_id);
    cells.push_back(result.label);
    cells.emplace_back(measurement_variant_name(result.metrics));
    cells.insert(cells.end(), metric.begin(), metric.end());
    cells.push_back(mm_per_pixel);
    cells.push_back(records::to_json(result.geometry));
    cells.push_back(records::to_json(result.metrics));
    csv += base::csv_report_row(cells);
  }
  return csv;
}

std::vector<std::string> build_measurement_report_lines(const model::ManualMeasurementReportExportRequest& record) {
  std::string calibration = "Calibration: ";
  if (record.calibration) {
    // The stored factor comes first, then the distances behind it: 25.4 mm over 200 px with a
    // factor of 0.127 reads "0.127000 mm/px (25.4 mm / 200.000 px)".
    calibration += base::format_report_fixed(record.calibration->millimeters_per_pixel, 6) + " mm/px (" +
                   shortest(record.calibration->real_distance_millimeters) + " mm / " +
                   base::format_report_fixed(record.calibration->pixel_distance, 3) + " px)";
  } else {
    calibration += "Not calibrated";
  }
  // The calibration text is moved into the list, so the local string must not be read after this.
  std::vector<std::string> lines{
      "Project: " + report_name_or_na(record.project_name),
      "Frame source: " + report_name_or_na(record.frame_source),
      "Frame: " + std::to_string(record.frame_size.width) + " x " + std::to_string(record.frame_size.height),
      std::move(calibration),
      "Measurement count: " + std::to_string(record.results.size()),
      "",
      "Measurement results",
  };
  for (const auto& result : record.results) {
    const MeasurementMetricCells metric = measurement_metric_cells(result.metrics);
    // Reads for example "Lid | circle | 8.00 mm diameter"; the unit cell also says which dimension
    // the value is.
    lines.push_back(result.label + " | " + std::string(measurement_variant_name(result.metrics)) + " | " +
                    metric[kValue] + " " + metric[kUnit]);
  }
  lines.emplace_back();
  lines.emplace_back("Full geometry and metric data are in JSON/CSV.");
  return lines;
}

}  // namespace kestrum::application
