// Repeatability statistics and summaries (see repeatability.hpp). The grade limits and the
// summary texts are tables below.
#include "domain/auto_measurement/repeatability.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/ascii_case.hpp"
#include "domain/auto_measurement/saturating_count.hpp"
#include "domain/auto_measurement/units.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

using Status = model::AutoMeasurementDiagnosticStatus;

struct GradeLimits {
  double good;
  double warning;
};

constexpr GradeLimits kMillimetreLimits{0.05, 0.2};
constexpr GradeLimits kPixelLimits{1.0, 3.0};

struct SummaryTexts {
  Status grade;
  const char* single_value;
  const char* width_height;
};

constexpr SummaryTexts kSummaryTexts[] = {
    {Status::NotEvaluated, "Repeatability could not be evaluated under the current setup.",
     "Width / Height repeatability could not be evaluated under the current setup."},
    {Status::Good, "Repeatability is stable under the current setup.",
     "Width / Height repeatability is stable under the current setup."},
    {Status::Warning, "Measurement varies slightly under the current setup.",
     "Width or height varies slightly under the current setup."},
    {Status::Poor, "Measurement is unstable under the current setup. Check ROI, focus, lighting, or fixture.",
     "Width / Height is unstable under the current setup. Check ROI, focus, lighting, or fixture."},
};

const model::AutoMeasurementValue* first_labelled(const model::AutoMeasurementToolResult& result,
                                                  std::string_view label) {
  for (const auto& value : result.values) {
    if (base::equals_ignoring_ascii_case(value.label, label)) return &value;
  }
  return nullptr;
}

bool usable_sample(const model::AutoMeasurementValue* value, std::string_view unit) {
  return value && base::equals_ignoring_ascii_case(value->unit, unit) && value->pixels > 0.0 && std::isfinite(value->value);
}

}  // namespace

std::optional<SampleStatistics> compute_sample_statistics(std::span<const double> samples) {
  if (samples.size() < 2) return std::nullopt;
  const double n = static_cast<double>(samples.size());
  double sum = 0.0;
  double minimum = std::numeric_limits<double>::infinity();
  double maximum = -std::numeric_limits<double>::infinity();
  for (double s : samples) {
    sum += s;
    if (std::isnan(s)) continue;
    minimum = std::min(minimum, s);
    maximum = std::max(maximum, s);
  }
  SampleStatistics stats;
  stats.mean = sum / n;
  stats.minimum = minimum;
  stats.maximum = maximum;
  stats.range = maximum - minimum;
  double squares = 0.0;
  for (double s : samples) squares += (s - stats.mean) * (s - stats.mean);
  stats.standard_deviation = std::sqrt(squares / n);
  return stats;
}

model::AutoMeasurementDiagnosticStatus grade_repeatability(double spread, std::string_view unit,
                                                           std::uint64_t valid_samples, std::uint64_t runs_requested) {
  const GradeLimits limits = is_millimetre_unit(unit) ? kMillimetreLimits : kPixelLimits;
  if (std::isnan(spread)) return Status::Poor;
  if (spread <= limits.good) return valid_samples < runs_requested ? Status::Warning : Status::Good;
  if (spread <= limits.warning) return Status::Warning;
  return Status::Poor;
}

std::string_view repeatability_message(bool width_height, model::AutoMeasurementDiagnosticStatus grade) {
  for (const SummaryTexts& texts : kSummaryTexts) {
    if (texts.grade == grade) return width_height ? texts.width_height : texts.single_value;
  }
  return width_height ? kSummaryTexts[0].width_height : kSummaryTexts[0].single_value;
}

model::AutoMeasurementRepeatabilitySummary init_repeatability_summary(const model::AutoMeasurementTool& tool,
                                                                      std::string_view source,
                                                                      std::uint64_t runs_requested,
                                                                      std::uint64_t runs_completed,
                                                                      std::vector<double> samples, std::string_view unit,
                                                                      std::uint64_t timestamp_ms,
                                                                      std::string_view message) {
  model::AutoMeasurementRepeatabilitySummary summary;
  summary.tool_id = tool.id;
  summary.tool_name = tool.name;
  summary.tool_type = tool.tool_type;
  summary.source = std::string(source);
  summary.runs_requested = saturate_u32(runs_requested);
  summary.runs_completed = saturate_u32(runs_completed);
  summary.runs = summary.runs_completed;
  summary.valid_runs = saturate_u32(samples.size());
  summary.average = summary.mean = summary.minimum = summary.maximum = std::nullopt;
  summary.range = summary.standard_deviation = summary.std_dev = std::nullopt;
  summary.unit = std::string(unit);
  summary.quality = Status::NotEvaluated;
  summary.message = std::string(message);
  summary.values = std::move(samples);
  summary.width_range = summary.height_range = std::nullopt;
  summary.width_standard_deviation = summary.height_standard_deviation = std::nullopt;
  summary.width_values = summary.height_values = std::nullopt;
  summary.timestamp_ms = timestamp_ms;
  return summary;
}

model::AutoMeasurementRepeatabilitySummary assess_width_height_repeatability(
    const model::AutoMeasurementTool& tool, std::string_view source, std::uint64_t runs_requested,
    std::uint64_t timestamp_ms, std::span<const model::AutoMeasurementToolResult> results) {
  std::vector<const model::AutoMeasurementToolResult*> kept;
  for (const auto& result : results) {
    const auto level = result.quality.level;
    if (level == model::AutoMeasurementQualityLevel::Good || level == model::AutoMeasurementQualityLevel::Fair) {
      kept.push_back(&result);
    }
  }
  std::string unit = "px";
  for (const auto* result : kept) {
    if (!result->values.empty()) {
      unit = result->values.front().unit;
      break;
    }
  }
  std::vector<double> widths;
  std::vector<double> heights;
  for (const auto* result : kept) {
    const auto* width = first_labelled(*result, "width");
    const auto* height = first_labelled(*result, "height");
    if (!usable_sample(width, unit) || !usable_sample(height, unit)) continue;
    widths.push_back(width->value);
    heights.push_back(height->value);
  }

  const std::size_t pairs = widths.size();
  const auto width_stats = compute_sample_statistics(widths);
  const auto height_stats = compute_sample_statistics(heights);
  if (pairs < 2 || !width_stats || !height_stats) {
    auto summary = init_repeatability_summary(tool, source, runs_requested, results.size(), {}, unit, timestamp_ms,
                                              repeatability_message(true, Status::NotEvaluated));
    summary.valid_runs = saturate_u32(pairs);
    summary.width_values = std::move(widths);
    summary.height_values = std::move(heights);
    return summary;
  }

  const double spread = std::max(width_stats->range, height_stats->range);
  const Status grade = grade_repeatability(spread, unit, pairs, runs_requested);
  auto summary = init_repeatability_summary(tool, source, runs_requested, results.size(), {}, unit, timestamp_ms,
                                            repeatability_message(true, grade));
  summary.valid_runs = saturate_u32(pairs);
  summary.quality = grade;
  summary.range = spread;
  summary.standard_deviation = std::max(width_stats->standard_deviation, height_stats->standard_deviation);
  summary.std_dev = summary.standard_deviation;
  summary.width_range = width_stats->range;
  summary.height_range = height_stats->range;
  summary.width_standard_deviation = width_stats->standard_deviation;
  summary.height_standard_deviation = height_stats->standard_deviation;
  summary.width_values = std::move(widths);
  summary.height_values = std::move(heights);
  return summary;
}

void attach_repeatability_summary(model::AutoMeasurementToolResult& result,
                                  const model::AutoMeasurementRepeatabilitySummary& summary) {
  auto& diagnostics = result.diagnostics;
  diagnostics.repeatability = summary;
  if (summary.quality == Status::NotEvaluated) return;
  auto& trust = diagnostics.trustworthiness;
  trust.evaluated_indicator_count = saturating_add_u32(trust.evaluated_indicator_count, 1);
  auto& confidence = diagnostics.confidence;
  if (summary.quality == Status::Warning) {
    if (confidence.level == model::AutoMeasurementConfidenceLevel::Good) {
      confidence.level = model::AutoMeasurementConfidenceLevel::Check;
      confidence.message = "Review measurement stability.";
      confidence.reason = "Repeatability varies slightly under the current setup.";
    }
    if (trust.status != Status::Poor) {
      trust.status = Status::Warning;
      trust.message = "Measurement varies slightly under the current setup.";
      trust.main_issue = "Repeatability needs attention.";
      trust.next_action = "Review the setup or collect another Repeatability Snapshot.";
    }
  } else if (summary.quality == Status::Poor) {
    confidence.level = model::AutoMeasurementConfidenceLevel::Poor;
    confidence.message = "Review measurement stability.";
    confidence.reason = "Repeatability is poor under the current setup.";
    trust.status = Status::Poor;
    trust.message = "Measurement is unstable under the current setup.";
    trust.main_issue = "Repeatability is poor.";
    trust.next_action = "Check ROI, focus, lighting, and fixture, then test again.";
  }
}

std::vector<double> collect_leading_values(std::span<const LeadingValue> entries) {
  std::vector<double> values;
  values.reserve(entries.size());
  for (const auto& entry : entries) values.push_back(entry.value);
  return values;
}

}  // namespace kestrum::domain::auto_measurement
