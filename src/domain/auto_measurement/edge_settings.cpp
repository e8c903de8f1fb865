// Effective edge settings (see edge_settings.hpp).
#include "domain/auto_measurement/edge_settings.hpp"

#include <algorithm>

namespace kestrum::domain::auto_measurement {

// Replaces zeros in the stored settings with defaults and clamps most other values;
// effective_edge_settings gathers the results, using the threshold and minimum helpers here, while
// the preview maximum has its own helper.
std::uint8_t effective_edge_threshold(std::uint8_t threshold) { return threshold == 0 ? 30 : threshold; }

std::uint32_t effective_minimum_points_per_band(std::uint32_t minimum) {
  return minimum == 0 ? 8U : std::clamp(minimum, kSmallestMinimumPointsPerBand, kLargestMinimumPointsPerBand);
}

std::uint32_t effective_preview_maximum(std::uint32_t maximum) {
  return maximum == 0 ? 200U : std::clamp(maximum, kSmallestMaximumEdgePoints, kLargestMaximumEdgePoints);
}

EffectiveEdgeSettings effective_edge_settings(const model::AutoMeasurementEdgeSettings& settings) {
  EffectiveEdgeSettings effective;
  effective.threshold = static_cast<double>(effective_edge_threshold(settings.threshold));
  // "Not above 0" also catches NaN, which would otherwise reach an integer conversion.
  effective.band_ratio =
      !(settings.edge_band_ratio > 0.0) ? 0.25 : std::clamp(settings.edge_band_ratio, kSmallestBandRatio, kLargestBandRatio);
  effective.minimum_points_per_band = effective_minimum_points_per_band(settings.minimum_edge_points_per_band);
  // The stored maximum covers both bands, so each gets half: 2000 gives 1000, 20 gives 10, and 0
  // gives 100 directly.
  const std::uint32_t limit =
      settings.maximum_edge_points == 0
          ? 100U
          : std::clamp(settings.maximum_edge_points, kSmallestMaximumEdgePoints, kLargestMaximumEdgePoints) / 2U;
  // Raised after the minimum is known, so the cap is never below it: a maximum of 20 with a
  // minimum of 50 gives 50, not 10.
  effective.per_band_limit = std::max(limit, effective.minimum_points_per_band);
  effective.smoothing = settings.smoothing_enabled;
  return effective;
}

}  // namespace kestrum::domain::auto_measurement
