// Manual measurement and two-point calibration records: the shape drawn on a frozen frame,
// the numbers computed from it, the requests and results of the manual commands, and the
// calibration that recipes and projects keep. Plain values; content is checked elsewhere.
//
// Usage: the tagged shapes hold one alternative per kind, in the order of their JSON tags
// ("line", "rectangle", "angle", "circle", "polygon"):
//   ManualMeasurementGeometry g{ManualMeasurementGeometry::Line{{1, 2}, {5, 2}}};
//   if (auto* line = std::get_if<ManualMeasurementGeometry::Line>(&g.value)) { ... }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/enumerations.hpp"
#include "model/geometry.hpp"

namespace kestrum::model {

struct ManualMeasurementGeometryLine {
  ImagePoint point1;
  ImagePoint point2;
  friend bool operator==(const ManualMeasurementGeometryLine&,
                         const ManualMeasurementGeometryLine&) = default;
};

struct ManualMeasurementGeometryRectangle {
  Roi rect;
  friend bool operator==(const ManualMeasurementGeometryRectangle&,
                         const ManualMeasurementGeometryRectangle&) = default;
};

struct ManualMeasurementGeometryAngle {
  ImagePoint point_a;
  ImagePoint vertex;
  ImagePoint point_c;
  friend bool operator==(const ManualMeasurementGeometryAngle&,
                         const ManualMeasurementGeometryAngle&) = default;
};

struct ManualMeasurementGeometryCircle {
  ImagePoint point1;
  ImagePoint point2;
  ImagePoint point3;
  friend bool operator==(const ManualMeasurementGeometryCircle&,
                         const ManualMeasurementGeometryCircle&) = default;
};

struct ManualMeasurementGeometryPolygon {
  std::vector<ImagePoint> points;
  friend bool operator==(const ManualMeasurementGeometryPolygon&,
                         const ManualMeasurementGeometryPolygon&) = default;
};

struct ManualMeasurementGeometry {
  using Line = ManualMeasurementGeometryLine;
  using Rectangle = ManualMeasurementGeometryRectangle;
  using Angle = ManualMeasurementGeometryAngle;
  using Circle = ManualMeasurementGeometryCircle;
  using Polygon = ManualMeasurementGeometryPolygon;

  std::variant<Line, Rectangle, Angle, Circle, Polygon> value;
  friend bool operator==(const ManualMeasurementGeometry&,
                         const ManualMeasurementGeometry&) = default;
};

struct ManualMeasurementMetricsLine {
  double pixel_distance = 0.0;
  double length_millimeters = 0.0;
  friend bool operator==(const ManualMeasurementMetricsLine&,
                         const ManualMeasurementMetricsLine&) = default;
};

struct ManualMeasurementMetricsRectangle {
  std::uint32_t width_pixels = 0;
  std::uint32_t height_pixels = 0;
  std::uint64_t area_pixels_squared = 0;
  double width_millimeters = 0.0;
  double height_millimeters = 0.0;
  double area_millimeters_squared = 0.0;
  friend bool operator==(const ManualMeasurementMetricsRectangle&,
                         const ManualMeasurementMetricsRectangle&) = default;
};

struct ManualMeasurementMetricsAngle {
  double angle_degrees = 0.0;
  friend bool operator==(const ManualMeasurementMetricsAngle&,
                         const ManualMeasurementMetricsAngle&) = default;
};

struct ManualMeasurementMetricsCircle {
  double center_x = 0.0;
  double center_y = 0.0;
  double radius_pixels = 0.0;
  double radius_millimeters = 0.0;
  double diameter_millimeters = 0.0;
  double circumference_millimeters = 0.0;
  double area_millimeters_squared = 0.0;
  friend bool operator==(const ManualMeasurementMetricsCircle&,
                         const ManualMeasurementMetricsCircle&) = default;
};

// Unlike the rectangle, the polygon's pixel area is fractional (shoelace formula).
struct ManualMeasurementMetricsPolygon {
  std::uint32_t point_count = 0;
  double perimeter_pixels = 0.0;
  double area_pixels_squared = 0.0;
  double perimeter_millimeters = 0.0;
  double area_millimeters_squared = 0.0;
  friend bool operator==(const ManualMeasurementMetricsPolygon&,
                         const ManualMeasurementMetricsPolygon&) = default;
};

struct ManualMeasurementMetrics {
  using Line = ManualMeasurementMetricsLine;
  using Rectangle = ManualMeasurementMetricsRectangle;
  using Angle = ManualMeasurementMetricsAngle;
  using Circle = ManualMeasurementMetricsCircle;
  using Polygon = ManualMeasurementMetricsPolygon;

  std::variant<Line, Rectangle, Angle, Circle, Polygon> value;
  friend bool operator==(const ManualMeasurementMetrics&,
                         const ManualMeasurementMetrics&) = default;
};

struct ManualMeasurementDefinition {
  std::string id;
  std::string label;
  ManualMeasurementGeometry geometry;
  friend bool operator==(const ManualMeasurementDefinition&,
                         const ManualMeasurementDefinition&) = default;
};

struct CalibrationRequest {
  std::string evidence_id;
  ImagePoint point1;
  ImagePoint point2;
  double real_distance_millimeters = 0.0;
  Size frame_size;
  std::uint64_t created_at_ms = 0;
  friend bool operator==(const CalibrationRequest&, const CalibrationRequest&) = default;
};

// Its compact JSON text is the base of the calibration fingerprint, so member order and
// types are part of a stored identity.
struct CalibrationInfo {
  ImagePoint point1;
  ImagePoint point2;
  double millimeters_per_pixel = 0.0;
  double real_distance_millimeters = 0.0;
  double pixel_distance = 0.0;
  Size frame_size;
  std::uint64_t created_at_ms = 0;
  friend bool operator==(const CalibrationInfo&, const CalibrationInfo&) = default;
};

struct ManualMeasurementEvaluationRequest {
  std::string evidence_id;
  ManualMeasurementDefinition definition;
  std::optional<CalibrationInfo> calibration;
  Size frame_size;
  friend bool operator==(const ManualMeasurementEvaluationRequest&,
                         const ManualMeasurementEvaluationRequest&) = default;
};

// The engine fills the first four members; the command stamps the five evidence members
// from the frozen frame. Absent evidence members read as empty text or 0, never as null.
struct ManualMeasurementResult {
  std::string measurement_id;
  std::string label;
  ManualMeasurementGeometry geometry;
  ManualMeasurementMetrics metrics;
  std::string evidence_id;
  std::string frame_source;
  std::uint64_t frame_sequence = 0;
  std::uint64_t captured_at_ms = 0;
  std::string frame_hash;
  friend bool operator==(const ManualMeasurementResult&, const ManualMeasurementResult&) = default;
};

// Written only. The three calibration figures are none when no usable calibration was given.
struct CalibrationQualityResult {
  CalibrationQualityLevel quality = CalibrationQualityLevel::Unknown;
  std::string message;
  std::string reason;
  std::optional<double> pixel_distance;
  std::optional<double> millimeters_per_pixel;
  std::optional<Size> saved_frame_size;
  std::optional<Size> current_frame_size;
  bool is_frame_size_matched = false;
  friend bool operator==(const CalibrationQualityResult&,
                         const CalibrationQualityResult&) = default;
};

}  // namespace kestrum::model
