// The repeatability summary of one tool: the width-and-height assessment for a rectangle
// tool, otherwise the spread of the first values that are usable: of a good or fair sample,
// finite, and in the unit of the first sample that has a value.
#include "domain/auto_measurement/build_repeatability_summary.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "base/ascii_case.hpp"
#include "domain/auto_measurement/repeatability.hpp"

namespace kestrum::domain::auto_measurement {

// Reduces repeated measurements of one tool to statistics and a grade. Rectangle tools leave at
// once through their own assessment; for the others a first pass fixes the unit, a second collects
// matching values, and the statistics decide between a not-evaluated summary and a graded one.
model::AutoMeasurementRepeatabilitySummary build_repeatability_summary(
    const model::AutoMeasurementTool& tool, std::string_view source, std::uint32_t runs_requested,
    std::uint64_t created_at_ms, std::span<const model::AutoMeasurementToolResult> samples) {
  using Level = model::AutoMeasurementQualityLevel;
  if (tool.tool_type == model::AutoMeasurementToolType::RectangleWidthHeight) {
    return assess_width_height_repeatability(tool, source, runs_requested, created_at_ms, samples);
  }
  std::string unit = "px";
  // The unit is chosen before quality is looked at, so even a sample too poor to be counted can
  // set it.
  for (const auto& sample : samples) {
    if (!sample.values.empty()) {
      unit = sample.values.front().unit;
      break;
    }
  }
  std::vector<double> values;
  for (const auto& sample : samples) {
    if (sample.quality.level != Level::Good && sample.quality.level != Level::Fair) continue;
    if (sample.values.empty()) continue;
    const auto& first = sample.values.front();
    // Values in another unit are dropped, not converted: after a first value in "mm", a later one
    // in "px" is skipped, while "MM" is kept.
    if (!base::equals_ignoring_ascii_case(first.unit, unit) || !std::isfinite(first.value)) continue;
    values.push_back(first.value);
  }
  const auto statistics = compute_sample_statistics(values);
  // Counted here because `values` is moved into the summary below, while the grade needs the
  // number of usable values.
  const std::size_t valid = values.size();
  if (!statistics) {
    return init_repeatability_summary(tool, source, runs_requested, samples.size(), std::move(values), unit,
                                          created_at_ms,
                                          repeatability_message(false, model::AutoMeasurementDiagnosticStatus::NotEvaluated));
  }
  const auto grade = grade_repeatability(statistics->range, unit, valid, runs_requested);
  // The summary receives the number of all samples, including the skipped ones, beside the list of
  // usable values.
  auto summary = init_repeatability_summary(tool, source, runs_requested, samples.size(), std::move(values), unit,
                                                created_at_ms, repeatability_message(false, grade));
  summary.quality = grade;
  summary.average = summary.mean = statistics->mean;
  summary.minimum = statistics->minimum;
  summary.maximum = statistics->maximum;
  summary.range = statistics->range;
  summary.standard_deviation = summary.std_dev = statistics->standard_deviation;
  return summary;
}

}  // namespace kestrum::domain::auto_measurement
