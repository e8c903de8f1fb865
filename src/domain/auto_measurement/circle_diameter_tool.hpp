// The circle diameter tool: finds the circle of a Search ROI on its edge map, grades it,
// measures the diameter and judges it against the tolerance.
// Refuses (status "warning") ROIs under 3 × 3, edge-free ROIs and ROIs without an acceptable
// circle ("Circle not found."); a poor circle keeps its geometry but gets no value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "domain/auto_measurement/circle_candidates.hpp"
#include "model/auto_measurement.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain::auto_measurement {

// 0 stands for 30; other values are clamped to [10, 180].
double circle_low_threshold(std::uint8_t threshold);

// At most 240 of the candidate's points, every ⌊n / 240⌋-th, in frame pixels.
std::vector<model::AutoMeasurementEdgePoint> circle_geometry_edge_points(const CircleCandidate& candidate,
                                                                         const model::Roi& roi);

model::AutoMeasurementToolResult measure_circle_diameter(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                                         std::uint32_t frame_height,
                                                         const std::optional<model::CalibrationInfo>& calibration,
                                                         const model::AutoMeasurementTool& tool, const model::Roi& roi);

}  // namespace kestrum::domain::auto_measurement
