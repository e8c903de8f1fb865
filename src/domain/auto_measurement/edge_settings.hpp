// The effective edge settings of a tool: the stored numbers with their stand-ins for 0 and
// their clamps applied, as the band scan, the edge preview and the ROI quality read them.
// Refuses nothing; a value that is not a number falls back to its default.
#pragma once

#include <cstdint>

#include "model/auto_measurement.hpp"

namespace kestrum::domain::auto_measurement {

// The ranges the stored numbers are clamped to; the setup descriptions show them clamped alike.
inline constexpr double kSmallestBandRatio = 0.05;
inline constexpr double kLargestBandRatio = 0.45;
inline constexpr std::uint32_t kSmallestMinimumPointsPerBand = 3;
inline constexpr std::uint32_t kLargestMinimumPointsPerBand = 200;
inline constexpr std::uint32_t kSmallestMaximumEdgePoints = 20;
inline constexpr std::uint32_t kLargestMaximumEdgePoints = 2000;

struct EffectiveEdgeSettings {
  double threshold = 30.0;
  double band_ratio = 0.25;
  std::uint32_t minimum_points_per_band = 8;
  std::uint32_t per_band_limit = 100;
  bool smoothing = false;
};

// 0 stands for 30; every other value is used unchanged.
std::uint8_t effective_edge_threshold(std::uint8_t threshold);
// 0 stands for 8; other values are clamped to [3, 200].
std::uint32_t effective_minimum_points_per_band(std::uint32_t minimum);
// The edge preview's point limit: 0 gives 200, others are clamped to [20, 2000], not halved.
std::uint32_t effective_preview_maximum(std::uint32_t maximum);

EffectiveEdgeSettings effective_edge_settings(const model::AutoMeasurementEdgeSettings& settings);

}  // namespace kestrum::domain::auto_measurement
