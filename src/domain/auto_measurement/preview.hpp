// The edge preview of one tool on the current frame: the two bands' points, lines and pair
// grade of an edge pair tool, or, when the direction stays "any" or the bands are empty,
// every Search ROI pixel whose gradient reaches the threshold with one candidate line.
// Refuses only a malformed RGB frame; other problems are a status and a message.
//
// Usage: auto preview = preview_edges(frame.pixels, frame.width, frame.height, request.tool);
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/auto_measurement.hpp"
#include "model/command_error.hpp"

namespace kestrum::domain::auto_measurement {

std::expected<model::AutoMeasurementEdgePreview, model::CommandError> preview_edges(
    std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
    const model::AutoMeasurementTool& tool);

// The status-only preview; it still reports the resolved direction, the polarity and the
// effective threshold.
model::AutoMeasurementEdgePreview build_edge_preview_failure(const model::AutoMeasurementTool& tool,
                                                             model::AutoMeasurementResultStatus status,
                                                             std::string_view message);

// `plane` is the ROI plane of `roi`; points are in frame pixels.
std::vector<model::AutoMeasurementEdgePoint> collect_roi_edge_points(std::span<const std::uint8_t> plane,
                                                                     const model::Roi& roi,
                                                                     model::AutoMeasurementDirection direction,
                                                                     model::AutoMeasurementEdgePolarity polarity,
                                                                     double threshold);

std::optional<model::AutoMeasurementCandidateLine> fit_preview_candidate_line(
    std::span<const model::AutoMeasurementEdgePoint> points, model::AutoMeasurementDirection direction);

void sort_points_by_strength(std::vector<model::AutoMeasurementEdgePoint>& points);
void sort_points_row_major(std::vector<model::AutoMeasurementEdgePoint>& points);

}  // namespace kestrum::domain::auto_measurement
