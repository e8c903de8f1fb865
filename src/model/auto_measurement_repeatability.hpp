// How much one tool's measurement spreads over repeated runs: counts, statistics, a grade
// and one sentence. The statistics are none when too few samples were usable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/enumerations.hpp"

namespace kestrum::model {

struct AutoMeasurementRepeatabilitySummary {
  std::string tool_id;
  std::string tool_name;
  AutoMeasurementToolType tool_type = AutoMeasurementToolType::EdgeDistance;
  std::string source;
  std::uint32_t runs_requested = 0;
  std::uint32_t runs_completed = 0;
  std::uint32_t runs = 0;
  std::uint32_t valid_runs = 0;
  std::optional<double> average;
  std::optional<double> mean;
  std::optional<double> minimum;
  std::optional<double> maximum;
  std::optional<double> range;
  std::optional<double> standard_deviation;
  std::optional<double> std_dev;
  std::string unit;
  AutoMeasurementDiagnosticStatus quality = AutoMeasurementDiagnosticStatus::NotEvaluated;
  std::string message;
  std::vector<double> values;
  std::optional<double> width_range;
  std::optional<double> height_range;
  std::optional<double> width_standard_deviation;
  std::optional<double> height_standard_deviation;
  std::optional<std::vector<double>> width_values;
  std::optional<std::vector<double>> height_values;
  std::uint64_t timestamp_ms = 0;
  friend bool operator==(const AutoMeasurementRepeatabilitySummary&,
                         const AutoMeasurementRepeatabilitySummary&) = default;
};

}  // namespace kestrum::model
