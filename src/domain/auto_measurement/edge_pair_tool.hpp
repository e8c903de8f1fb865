// The edge pair tools (edge-distance, width, height, gap): the perpendicular distance in
// pixels between the two parallel edge lines of a Search ROI, judged against the tolerance.
// Refuses (status "warning", no value) an unresolved direction, missing or thin edges,
// degenerate lines and pairs graded "poor" or "invalid".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "domain/auto_measurement/band_scan.hpp"
#include "model/auto_measurement.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain::auto_measurement {

model::AutoMeasurementToolResult measure_edge_pair(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                                   std::uint32_t frame_height,
                                                   const std::optional<model::CalibrationInfo>& calibration,
                                                   const model::AutoMeasurementTool& tool, const model::Roi& roi);

model::AutoMeasurementToolResult build_edge_pair_failure(const model::AutoMeasurementTool& tool, std::string_view message,
                                                         model::AutoMeasurementQuality quality, const EdgeBandScan& scan);

}  // namespace kestrum::domain::auto_measurement
