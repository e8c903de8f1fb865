// The rectangle size tool: the four axis-aligned boundaries of one rectangular target from
// smoothed gradient profiles, checked for strength, support and tilt; width and height in
// pixels judged against their two tolerances.
// Refuses (status "warning") ROIs under 24 pixels a side, weak or unsupported boundaries and
// targets under max(10 % of the ROI side, 8 pixels).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/auto_measurement.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain::auto_measurement {

std::vector<double> smooth_profile(std::span<const double> profile);

// Index and value of the first maximum over [min(a, n − 1), min(b, n − 1)].
std::pair<std::size_t, double> find_profile_peak(std::span<const double> profile, std::size_t a, std::size_t b);

// A ROI plane with its size, read by the support and tilt checks.
struct RoiPlane {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

double vertical_edge_support(const RoiPlane& plane, std::uint32_t column, double threshold);
double horizontal_edge_support(const RoiPlane& plane, std::uint32_t row, double threshold);
std::optional<double> vertical_edge_tilt(const RoiPlane& plane, std::uint32_t column, double threshold);
std::optional<double> horizontal_edge_tilt(const RoiPlane& plane, std::uint32_t row, double threshold);

model::AutoMeasurementToolResult measure_rectangle_size(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                                        std::uint32_t frame_height,
                                                        const std::optional<model::CalibrationInfo>& calibration,
                                                        const model::AutoMeasurementTool& tool, const model::Roi& roi);

}  // namespace kestrum::domain::auto_measurement
