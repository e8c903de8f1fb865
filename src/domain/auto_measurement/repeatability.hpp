// Repeatability of one tool over repeated runs: sample statistics (population form), the
// grade of a spread by unit, the summaries and their texts, and how an attached summary
// tightens a result's confidence and trust. Refuses nothing: too few usable samples give a
// "not-evaluated" summary.
//
// Usage (repeatability command): summary = assess_width_height_repeatability(tool, source, n, t, results);
//                                attach_repeatability_summary(latest, summary);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/auto_measurement.hpp"

namespace kestrum::domain::auto_measurement {

struct SampleStatistics {
  double mean = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  double range = 0.0;
  double standard_deviation = 0.0;
};

// None for fewer than two samples.
std::optional<SampleStatistics> compute_sample_statistics(std::span<const double> samples);

model::AutoMeasurementDiagnosticStatus grade_repeatability(double spread, std::string_view unit,
                                                           std::uint64_t valid_samples, std::uint64_t runs_requested);

// The summary sentence of a grade: width_height selects the texts of a rectangle tool.
std::string_view repeatability_message(bool width_height, model::AutoMeasurementDiagnosticStatus grade);

model::AutoMeasurementRepeatabilitySummary init_repeatability_summary(const model::AutoMeasurementTool& tool,
                                                                      std::string_view source,
                                                                      std::uint64_t runs_requested,
                                                                      std::uint64_t runs_completed,
                                                                      std::vector<double> samples, std::string_view unit,
                                                                      std::uint64_t timestamp_ms,
                                                                      std::string_view message);

model::AutoMeasurementRepeatabilitySummary assess_width_height_repeatability(
    const model::AutoMeasurementTool& tool, std::string_view source, std::uint64_t runs_requested,
    std::uint64_t timestamp_ms, std::span<const model::AutoMeasurementToolResult> results);

void attach_repeatability_summary(model::AutoMeasurementToolResult& result,
                                  const model::AutoMeasurementRepeatabilitySummary& summary);

// One entry of the batch statistics: a leading value with its unit text.
struct LeadingValue {
  double value = 0.0;
  std::string unit;
};

std::vector<double> collect_leading_values(std::span<const LeadingValue> entries);

}  // namespace kestrum::domain::auto_measurement
