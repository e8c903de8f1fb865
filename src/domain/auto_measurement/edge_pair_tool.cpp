// Edge pair tools (see edge_pair_tool.hpp).
#include "domain/auto_measurement/edge_pair_tool.hpp"

#include <cmath>
#include <string>

#include "domain/auto_measurement/float_order.hpp"
#include "domain/auto_measurement/tolerance.hpp"
#include "domain/auto_measurement/tool_result.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

using model::AutoMeasurementToolType;

// Turns one scan of the search region into a measured distance or a warning. measure_edge_pair
// resolves the direction, runs the scan and applies a chain of checks that each leave through
// build_edge_pair_failure; a pair that passes them all becomes one value judged against the
// tolerance. Both outcomes take their geometry from edge_pair_geometry, so a warning can still
// carry the two lines when both were fitted.
constexpr std::string_view kNoStablePair = "No stable edge pair found.";
constexpr std::string_view kNoStableParallelPair = "No stable parallel edge pair found.";

// Tool types other than these three are labelled "Distance".
std::string_view value_label(AutoMeasurementToolType type) {
  switch (type) {
    case AutoMeasurementToolType::Width: return "Width";
    case AutoMeasurementToolType::Height: return "Height";
    case AutoMeasurementToolType::Gap: return "Gap";
    default: break;
  }
  return "Distance";
}

model::AutoMeasurementGeometry edge_pair_geometry(const EdgeBandScan& scan) {
  // The geometry is all or nothing: with one line missing, the other line and the collected points
  // are left out too.
  if (!scan.first_line || !scan.second_line) return model::AutoMeasurementGeometry{model::AutoMeasurementGeometryNone{}};
  model::AutoMeasurementGeometryEdgePair pair;
  pair.direction = scan.vertical ? model::AutoMeasurementDirection::Vertical : model::AutoMeasurementDirection::Horizontal;
  pair.first_position = scan.first_line->position;
  pair.second_position = scan.second_line->position;
  pair.first_edge = scan.first_line->candidate_line();
  pair.second_edge = scan.second_line->candidate_line();
  pair.edge_points_a = scan.points_a;
  pair.edge_points_b = scan.points_b;
  return model::AutoMeasurementGeometry{std::move(pair)};
}

}  // namespace

model::AutoMeasurementToolResult build_edge_pair_failure(const model::AutoMeasurementTool& tool, std::string_view message,
                                                         model::AutoMeasurementQuality quality, const EdgeBandScan& scan) {
  model::AutoMeasurementToolResult result = start_tool_result(tool);
  result.status = model::AutoMeasurementResultStatus::Warning;
  // The text goes into the quality record as well as the result, so the two agree; the level and
  // score from the scan stay as they were.
  quality.message = std::string(message);
  result.quality = std::move(quality);
  result.message = std::string(message);
  result.geometry = edge_pair_geometry(scan);
  return result;
}

model::AutoMeasurementToolResult measure_edge_pair(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                                   std::uint32_t /*frame_height*/,
                                                   const std::optional<model::CalibrationInfo>& calibration,
                                                   const model::AutoMeasurementTool& tool, const model::Roi& roi) {
  const model::AutoMeasurementDirection direction = resolve_scan_direction(tool);
  // This return comes before the scan, so the warning carries no scan quality or edge geometry.
  if (direction == model::AutoMeasurementDirection::Any) {
    return build_tool_result(tool, model::AutoMeasurementResultStatus::Warning,
                             "Edge pair distance requires Horizontal or Vertical direction.");
  }
  const EdgeBandScan scan =
      scan_edge_bands(grey, frame_width, tool, roi, direction == model::AutoMeasurementDirection::Vertical);
  const auto fail = [&](std::string_view message) { return build_edge_pair_failure(tool, message, scan.quality, scan); };

  if (!scan.first_line && !scan.second_line) return fail(kNoStablePair);
  if (!scan.first_line || !scan.second_line) return fail("Only one edge found. Adjust Search ROI or threshold.");
  const FittedEdgeLine& first = *scan.first_line;
  const FittedEdgeLine& second = *scan.second_line;
  // Inliers are compared here, so a band with many raw points still fails when the fit kept too
  // few of them.
  if (first.inlier_count < scan.minimum_points_per_band || second.inlier_count < scan.minimum_points_per_band) {
    return fail("Not enough points on one edge.");
  }
  const double qx = second.x2 - second.x1;
  const double qy = second.y2 - second.y1;
  const double length = std::hypot(qx, qy);
  // The length is the divisor below, so a second line with coinciding or non-finite ends has to
  // leave here.
  if (!std::isfinite(length) || length <= kMachineEpsilon) return fail(kNoStableParallelPair);
  // Cross product of the second line's direction with the offset to the first line's start,
  // divided by the direction's length. With the second line from (0, 50) to (100, 50) and the
  // first starting at (0, 20), this is |100 * (20 - 50) - 0| / 100 = 30. Any point of the first
  // line gives the same answer only while the lines are parallel.
  const double distance = std::fabs(qx * (first.y1 - second.y1) - qy * (first.x1 - second.x1)) / length;
  if (!std::isfinite(distance)) return fail(kNoStableParallelPair);
  if (distance == 0.0) return fail(kNoStablePair);
  const auto level = scan.quality.level;
  if (level == model::AutoMeasurementQualityLevel::Poor || level == model::AutoMeasurementQualityLevel::Invalid) {
    return fail(scan.quality.message);
  }

  model::AutoMeasurementToolResult result = start_tool_result(tool);
  result.values.push_back(
      evaluate_tolerance(value_label(tool.tool_type), distance, calibration, tool.evaluation_mode, tool.tolerance));
  // The status is derived from the values, and the message reads values.front(), so the value must
  // be pushed first.
  result.status = tool_status_from_values(result.values);
  result.message = tool_result_message(result.status, result.values.front().tolerance,
                                       level == model::AutoMeasurementQualityLevel::Fair);
  result.quality = scan.quality;
  result.geometry = edge_pair_geometry(scan);
  return result;
}

}  // namespace kestrum::domain::auto_measurement
