// What automatic measurement found on one frame: per tool the values with their tolerance
// verdicts, quality, geometry and diagnostics, and per run the counts by status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/auto_measurement_geometry.hpp"
#include "model/auto_measurement_quality.hpp"
#include "model/enumerations.hpp"
#include "model/geometry.hpp"

namespace kestrum::model {

// Limits are present with "ok" and "ng" verdicts only.
struct AutoMeasurementToleranceResult {
  // Starts false together with the status NotEvaluated, while a tool result starts at NotRun;
  // compare against the right one of the two.
  bool configured = false;
  AutoMeasurementResultStatus status = AutoMeasurementResultStatus::NotEvaluated;
  std::optional<AutoMeasurementToleranceMode> mode;
  std::optional<double> lower_limit;
  std::optional<double> upper_limit;
  std::string unit;
  std::string message;
  friend bool operator==(const AutoMeasurementToleranceResult&,
                         const AutoMeasurementToleranceResult&) = default;
};

struct AutoMeasurementValue {
  std::string label;
  double pixels = 0.0;
  // Optional, unlike pixels: an empty value means that no millimeter figure is held, not a length
  // of 0.0 mm.
  std::optional<double> millimeters;
  double value = 0.0;
  std::string unit;
  AutoMeasurementToleranceResult tolerance;
  friend bool operator==(const AutoMeasurementValue&, const AutoMeasurementValue&) = default;
};

struct AutoMeasurementToolResult {
  std::string tool_id;
  std::string tool_name;
  AutoMeasurementToolType tool_type = AutoMeasurementToolType::EdgeDistance;
  AutoMeasurementEvaluationMode evaluation_mode = AutoMeasurementEvaluationMode::MeasureOnly;
  AutoMeasurementResultStatus status = AutoMeasurementResultStatus::NotRun;
  AutoMeasurementQuality quality;
  std::string message;
  // A list, so one tool can report several values; each has its own tolerance verdict beside the
  // tool's single status.
  std::vector<AutoMeasurementValue> values;
  AutoMeasurementGeometry geometry;
  AutoMeasurementDiagnostics diagnostics;
  friend bool operator==(const AutoMeasurementToolResult&,
                         const AutoMeasurementToolResult&) = default;
};

struct AutoMeasurementBatchResult {
  std::string run_id;
  std::uint64_t created_at_ms = 0;
  Size frame_size;
  // The counts are stored, not derived, so adding to results leaves them unchanged. NotRun,
  // NotSupported and NotEvaluated have no counter of their own; do not rely on the counters adding
  // up to tool_count.
  std::uint32_t tool_count = 0;
  std::uint32_t measured_count = 0;
  std::uint32_t ok_count = 0;
  std::uint32_t ng_count = 0;
  std::uint32_t warning_count = 0;
  std::uint32_t error_count = 0;
  std::vector<AutoMeasurementToolResult> results;
  friend bool operator==(const AutoMeasurementBatchResult&,
                         const AutoMeasurementBatchResult&) = default;
};

}  // namespace kestrum::model
