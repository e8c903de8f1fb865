// Circle diameter tool (see circle_diameter_tool.hpp).
#include "domain/auto_measurement/circle_diameter_tool.hpp"

#include <algorithm>
#include <string>

#include "domain/auto_measurement/circle_edge_map.hpp"
#include "domain/auto_measurement/saturating_count.hpp"
#include "domain/auto_measurement/tolerance.hpp"
#include "domain/auto_measurement/tool_result.hpp"
#include "domain/image/extract_roi_plane.hpp"
#include "domain/image/gaussian_blur5.hpp"

namespace kestrum::domain::auto_measurement {

// Turns one Search ROI of a grey frame into a graded diameter result. measure_circle_diameter cuts
// out the ROI, blurs it, builds the edge map, traces its borders and searches them for one circle.
// All of that runs in ROI pixels; the ROI offset is added only when the geometry is written. The
// grade then decides how much is reported: grade 0 keeps geometry and quality but gets no value,
// while grades 1 and 2 also get a diameter judged against the tolerance.
double circle_low_threshold(std::uint8_t threshold) {
  if (threshold == 0) return 30.0;
  return static_cast<double>(std::clamp<std::uint8_t>(threshold, 10, 180));
}

std::vector<model::AutoMeasurementEdgePoint> circle_geometry_edge_points(const CircleCandidate& candidate,
                                                                         const model::Roi& roi) {
  constexpr std::size_t kMaximumPoints = 240;
  const std::size_t n = candidate.points.size();
  // The step rounds down, so the size test in the loop is what enforces the cap: 1000 points give
  // step 4, and the loop stops after index 956 with 240 points. The lower bound of 1 keeps the
  // loop advancing when there are fewer than 240 points.
  const std::size_t step = std::max<std::size_t>(1, n / kMaximumPoints);
  std::vector<model::AutoMeasurementEdgePoint> points;
  points.reserve(std::min(n, kMaximumPoints));
  for (std::size_t i = 0; i < n && points.size() < kMaximumPoints; i += step) {
    points.push_back({candidate.points[i].x + roi.x, candidate.points[i].y + roi.y, 1.0});
  }
  return points;
}

model::AutoMeasurementToolResult measure_circle_diameter(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                                         std::uint32_t /*frame_height*/,
                                                         const std::optional<model::CalibrationInfo>& calibration,
                                                         const model::AutoMeasurementTool& tool, const model::Roi& roi) {
  const std::vector<std::uint8_t> roi_plane = extract_roi_plane(grey, frame_width, roi, false);
  const std::vector<std::uint8_t> plane = gaussian_blur5(roi_plane, roi.width, roi.height);
  const double low = circle_low_threshold(tool.edge_settings.threshold);

  std::optional<CircleCandidate> candidate;
  // detect_circle_edges reads the plane through raw row pointers, so its size must match the ROI
  // exactly. A refusal here leaves the candidate empty and ends in the same warning as a failed
  // search.
  if (roi.width >= 3 && roi.height >= 3 && plane.size() == static_cast<std::size_t>(roi.width) * roi.height) {
    const std::vector<std::uint8_t> classes = detect_circle_edges(plane, roi.width, roi.height, low);
    const std::vector<EdgeBorder> borders = trace_edge_borders(classes, roi.width, roi.height);
    candidate = search_circle_candidates(borders, roi.width, roi.height);
  }
  if (!candidate) return build_tool_result(tool, model::AutoMeasurementResultStatus::Warning, "Circle not found.");

  const CircleCandidate& c = *candidate;
  const int grade = grade_circle_quality(c);
  model::AutoMeasurementQuality quality;
  if (grade == 2) {
    quality.level = model::AutoMeasurementQualityLevel::Good;
    quality.message = "Circle measured.";
  } else {
    quality.level = grade == 1 ? model::AutoMeasurementQualityLevel::Fair : model::AutoMeasurementQualityLevel::Poor;
    quality.message = c.coverage < 0.75 ? "Circle edge coverage limited." : "Circle quality check.";
  }
  quality.score = c.score;
  quality.point_count = saturate_u32(c.points.size());
  quality.support_ratio = c.coverage;
  quality.residual_pixels = c.residual;
  quality.coverage = c.coverage;
  quality.edge_pair = std::nullopt;

  model::AutoMeasurementToolResult result = start_tool_result(tool);
  model::AutoMeasurementGeometryCircle circle;
  circle.center_x = c.centre_x + roi.x;
  circle.center_y = c.centre_y + roi.y;
  circle.radius_pixels = c.radius;
  circle.edge_points = circle_geometry_edge_points(c, roi);
  result.geometry = model::AutoMeasurementGeometry{std::move(circle)};

  if (grade == 0) {
    result.status = model::AutoMeasurementResultStatus::Warning;
    result.message = quality.message;
  } else {
    // The diameter goes in as pixels together with the calibration. The message code below relies
    // on this entry when it reads values.front().
    result.values.push_back(
        evaluate_tolerance("Diameter", 2.0 * c.radius, calibration, tool.evaluation_mode, tool.tolerance));
    result.status = tool_status_from_values(result.values);
    if (tool.evaluation_mode == model::AutoMeasurementEvaluationMode::MeasureOnly && grade == 1) {
      result.message = quality.message + " " + std::string(kToleranceNotConfigured);
    } else {
      result.message = tool_result_message(result.status, result.values.front().tolerance, grade == 1);
    }
  }
  // Moved last, because the branches above still read quality.message.
  result.quality = std::move(quality);
  return result;
}

}  // namespace kestrum::domain::auto_measurement
