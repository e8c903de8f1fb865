// Automatic measurement tool configuration: the tool, its Search ROI, its edge settings and
// its tolerance bands, as the operator set them. Values are kept exactly as stored (a
// threshold of 0 stays 0); the engine substitutes and clamps when it uses them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/enumerations.hpp"
#include "model/geometry.hpp"

namespace kestrum::model {

struct AutoMeasurementSearchRoi {
  std::string id;
  std::string name;
  AutoMeasurementSearchRoiType roi_type = AutoMeasurementSearchRoiType::EdgeDistance;
  Roi rect;
  AutoMeasurementDirection direction = AutoMeasurementDirection::Horizontal;
  AutoMeasurementEdgePolarity polarity = AutoMeasurementEdgePolarity::Any;
  bool enabled = false;
  AutoMeasurementSearchAreaMode search_area_mode = AutoMeasurementSearchAreaMode::SearchRoi;
  std::string linked_tool_id;
  std::optional<std::uint64_t> created_at_ms;
  std::optional<std::uint64_t> updated_at_ms;
  friend bool operator==(const AutoMeasurementSearchRoi&,
                         const AutoMeasurementSearchRoi&) = default;
};

struct AutoMeasurementEdgeSettings {
  std::uint8_t threshold = 0;
  bool smoothing_enabled = false;
  std::uint32_t maximum_edge_points = 0;
  double edge_band_ratio = 0.0;
  std::uint32_t minimum_edge_points_per_band = 0;
  friend bool operator==(const AutoMeasurementEdgeSettings&,
                         const AutoMeasurementEdgeSettings&) = default;
};

// Any combination of limits is stored; the tolerance evaluation says which a mode needs.
struct AutoMeasurementTolerance {
  bool enabled = false;
  AutoMeasurementToleranceMode mode = AutoMeasurementToleranceMode::TargetPlusMinus;
  std::optional<double> target_value;
  std::optional<double> tolerance_plus;
  std::optional<double> tolerance_minus;
  std::optional<double> minimum_value;
  std::optional<double> maximum_value;
  std::string unit;
  friend bool operator==(const AutoMeasurementTolerance&,
                         const AutoMeasurementTolerance&) = default;
};

struct AutoMeasurementTool {
  std::string id;
  std::string name;
  AutoMeasurementToolType tool_type = AutoMeasurementToolType::EdgeDistance;
  bool enabled = false;
  std::optional<AutoMeasurementSearchRoi> search_roi;
  AutoMeasurementEdgeSettings edge_settings;
  AutoMeasurementDirection direction = AutoMeasurementDirection::Horizontal;
  AutoMeasurementEdgePolarity polarity = AutoMeasurementEdgePolarity::Any;
  AutoMeasurementEvaluationMode evaluation_mode = AutoMeasurementEvaluationMode::MeasureOnly;
  std::optional<AutoMeasurementTolerance> tolerance;
  std::optional<AutoMeasurementTolerance> width_tolerance;
  std::optional<AutoMeasurementTolerance> height_tolerance;
  friend bool operator==(const AutoMeasurementTool&, const AutoMeasurementTool&) = default;
};

}  // namespace kestrum::model
