// Edge candidate band scan of an edge pair tool: in every scan line of the Search ROI, the
// first strong gradient peak met from the outside in each of the two end bands, with a
// sub-pixel offset; then thinning, the two line fits, their comparison and the pair grade.
// Refuses nothing: a ROI without edges yields empty lists, no lines and an "invalid" grade.
//
// Usage: auto scan = scan_edge_bands(grey, frame_width, tool, roi, /*vertical=*/true);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "domain/auto_measurement/line_fit.hpp"
#include "model/auto_measurement.hpp"

namespace kestrum::domain::auto_measurement {

struct EdgeBandScan {
  std::optional<FittedEdgeLine> first_line;
  std::optional<FittedEdgeLine> second_line;
  model::AutoMeasurementQuality quality;
  std::vector<model::AutoMeasurementEdgePoint> points_a;
  std::vector<model::AutoMeasurementEdgePoint> points_b;
  std::uint32_t minimum_points_per_band = 8;
  bool vertical = false;
};

// The scan direction of an edge pair tool: the Search ROI's unless it is "any", then the
// tool's; a remaining "any" becomes horizontal for width and vertical for height, and stays
// "any" for every other tool type.
model::AutoMeasurementDirection resolve_scan_direction(const model::AutoMeasurementTool& tool);

// The polarity a scan uses: the Search ROI's when the tool has one, else the tool's own.
model::AutoMeasurementEdgePolarity scan_polarity(const model::AutoMeasurementTool& tool);

EdgeBandScan scan_edge_bands(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                             const model::AutoMeasurementTool& tool, const model::Roi& roi, bool vertical);

std::vector<model::AutoMeasurementEdgePoint> limit_edge_points(std::vector<model::AutoMeasurementEdgePoint> points,
                                                               bool vertical, std::uint32_t limit);

std::vector<model::AutoMeasurementEdgePoint> select_evenly_spaced(
    const std::vector<model::AutoMeasurementEdgePoint>& sorted_points, std::uint32_t count);

}  // namespace kestrum::domain::auto_measurement
