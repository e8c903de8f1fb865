// Edge preview (see preview.hpp).
#include "domain/auto_measurement/preview.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "domain/auto_measurement/band_scan.hpp"
#include "domain/auto_measurement/edge_settings.hpp"
#include "domain/auto_measurement/float_order.hpp"
#include "domain/auto_measurement/saturating_count.hpp"
#include "domain/auto_measurement/units.hpp"
#include "domain/image/check_rgb_frame_size.hpp"
#include "domain/image/extract_roi_plane.hpp"
#include "domain/image/rgb_to_grey.hpp"
#include "domain/image/sobel.hpp"
#include "domain/roi/validate_roi.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

using model::AutoMeasurementDirection;
using model::AutoMeasurementEdgePolarity;
using model::AutoMeasurementResultStatus;

// Finds edge points in a tool's search region and packs them into a preview with lines, counts and
// a message. After its checks, preview_edges takes one of two paths: the band scan for a resolved
// direction, or single_edge_preview if the direction is Any or neither band gave points. The
// single path keeps the strongest points and fits one simple line. Each preview starts from
// preview_frame, which also accepts a tool without a region, and its defaults remain wherever a
// path sets nothing. A failed frame size check returns an error; the other refusals are previews
// with a status.
model::AutoMeasurementEdgePreview preview_frame(const model::AutoMeasurementTool& tool) {
  model::AutoMeasurementEdgePreview preview;
  preview.tool_id = tool.id;
  preview.search_roi_id = tool.search_roi ? tool.search_roi->id : std::string();
  preview.roi_name = tool.search_roi ? tool.search_roi->name : std::string("Search ROI");
  preview.tool_type = tool.tool_type;
  preview.direction = resolve_scan_direction(tool);
  preview.polarity = scan_polarity(tool);
  preview.threshold = effective_edge_threshold(tool.edge_settings.threshold);
  preview.edge_point_count = 0;
  preview.candidate_line = std::nullopt;
  preview.uses_pair_preview = false;
  preview.first_edge = preview.second_edge = std::nullopt;
  preview.edge_point_count_a = preview.edge_point_count_b = 0;
  preview.edge_quality = model::AutoMeasurementQualityLevel::Invalid;
  return preview;
}

// A signed value of exactly 0 passes neither directed polarity; the remaining polarity accepts
// everything.
bool passes_polarity(AutoMeasurementEdgePolarity polarity, double signed_value) {
  if (polarity == AutoMeasurementEdgePolarity::DarkToLight) return signed_value > 0.0;
  if (polarity == AutoMeasurementEdgePolarity::LightToDark) return signed_value < 0.0;
  return true;
}

// Gives text such as "Left: 40 pts | Right: 35 pts".
std::string pair_counts(const char* first, std::uint32_t a, const char* second, std::uint32_t b) {
  return std::string(first) + ": " + std::to_string(a) + " pts | " + second + ": " + std::to_string(b) + " pts";
}

// Dereferences tool.search_roi, so the caller must have made sure it is set and its rectangle
// valid. The edge quality keeps the Invalid level from preview_frame, even when points are found.
void single_edge_preview(model::AutoMeasurementEdgePreview& preview, std::span<const std::uint8_t> grey,
                         std::uint32_t frame_width, const model::AutoMeasurementTool& tool,
                         AutoMeasurementDirection direction) {
  const model::Roi& roi = tool.search_roi->rect;
  const std::vector<std::uint8_t> plane = extract_roi_plane(grey, frame_width, roi, tool.edge_settings.smoothing_enabled);
  std::vector<model::AutoMeasurementEdgePoint> points =
      collect_roi_edge_points(plane, roi, direction, preview.polarity, static_cast<double>(preview.threshold));
  // The order matters: sorting by strength first makes the cut drop the weakest points, and the
  // second sort then restores rows. With 500 points and a limit of 200, the 200 strongest remain.
  sort_points_by_strength(points);
  const std::uint32_t limit = effective_preview_maximum(tool.edge_settings.maximum_edge_points);
  if (points.size() > limit) points.resize(limit);
  sort_points_row_major(points);

  preview.direction = direction;
  preview.uses_pair_preview = false;
  // Fitted after the cut, so the line rests on the same points that are shown.
  preview.candidate_line = fit_preview_candidate_line(points, direction);
  preview.edge_point_count = saturate_u32(points.size());
  preview.status = points.empty() ? AutoMeasurementResultStatus::Warning : AutoMeasurementResultStatus::Measured;
  preview.message = points.empty() ? "No edge points found. Try lowering threshold or checking lighting."
                                   : "Candidate points found: " + std::to_string(points.size()) + ".";
  // Moved last, because the count, status and message above still read the list.
  preview.edge_points = std::move(points);
}

}  // namespace

model::AutoMeasurementEdgePreview build_edge_preview_failure(const model::AutoMeasurementTool& tool,
                                                             model::AutoMeasurementResultStatus status,
                                                             std::string_view message) {
  model::AutoMeasurementEdgePreview preview = preview_frame(tool);
  preview.status = status;
  preview.message = std::string(message);
  return preview;
}

std::vector<model::AutoMeasurementEdgePoint> collect_roi_edge_points(std::span<const std::uint8_t> plane,
                                                                     const model::Roi& roi,
                                                                     AutoMeasurementDirection direction,
                                                                     AutoMeasurementEdgePolarity polarity,
                                                                     double threshold) {
  std::vector<model::AutoMeasurementEdgePoint> points;
  const std::uint32_t w = roi.width;
  const std::uint32_t h = roi.height;
  // The border is skipped because the gradient needs a neighbour on each side, so a region under 3
  // pixels in either dimension gives no points. Writing y + 1 < h avoids the unsigned wrap that h
  // - 1 would have at 0.
  for (std::uint32_t y = 1; y + 1 < h; ++y) {
    for (std::uint32_t x = 1; x + 1 < w; ++x) {
      const double gx = sobel_x(plane, w, h, x, y);
      const double gy = sobel_y(plane, w, h, x, y);
      double magnitude;
      double signed_value;
      // A resolved direction looks at one gradient component, so edges running along the scan
      // direction contribute little.
      if (direction == AutoMeasurementDirection::Horizontal) {
        magnitude = std::fabs(gx);
        signed_value = gx;
      } else if (direction == AutoMeasurementDirection::Vertical) {
        magnitude = std::fabs(gy);
        signed_value = gy;
      } else {
        // Without a direction the full gradient length counts, and the larger component supplies
        // the sign, with ties going to gx. For gx = 30 and gy = -40 the magnitude is 50 and the
        // sign is negative, which passes as light to dark.
        magnitude = std::sqrt(gx * gx + gy * gy);
        signed_value = std::fabs(gx) >= std::fabs(gy) ? gx : gy;
      }
      if (magnitude >= threshold && passes_polarity(polarity, signed_value)) {
        // Adding the region's origin turns plane coordinates into frame coordinates: column 1 of a
        // region at x = 200 becomes 201.
        points.push_back({static_cast<double>(x) + roi.x, static_cast<double>(y) + roi.y, magnitude});
      }
    }
  }
  return points;
}

void sort_points_by_strength(std::vector<model::AutoMeasurementEdgePoint>& points) {
  // The arguments are swapped to put the strongest first. Stability keeps equal strengths in their
  // incoming order, which makes the later cut repeatable.
  std::stable_sort(points.begin(), points.end(),
                   [](const auto& a, const auto& b) { return total_less(b.strength, a.strength); });
}

void sort_points_row_major(std::vector<model::AutoMeasurementEdgePoint>& points) {
  std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
    if (std::strong_order(a.y, b.y) != 0) return total_less(a.y, b.y);
    return total_less(a.x, b.x);
  });
}

std::optional<model::AutoMeasurementCandidateLine> fit_preview_candidate_line(
    std::span<const model::AutoMeasurementEdgePoint> points, AutoMeasurementDirection direction) {
  // One point fixes no direction, so at least two are required.
  if (points.size() < 2) return std::nullopt;
  const double n = static_cast<double>(points.size());
  double sum_x = 0.0, sum_y = 0.0, sum_strength = 0.0;
  double min_x = points.front().x, max_x = min_x, min_y = points.front().y, max_y = min_y;
  for (const auto& p : points) {
    sum_x += p.x;
    sum_y += p.y;
    sum_strength += p.strength;
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  const double mean_x = sum_x / n;
  const double mean_y = sum_y / n;
  model::AutoMeasurementCandidateLine line;
  // The score here is the mean gradient strength, not the 0 to 1 score that fit_edge_line
  // produces.
  line.score = sum_strength / n;
  const auto vertical_line = [&] {
    // The line stands at the rounded mean x and spans the points' y extent. Under the default
    // rounding mode halves go to the even number, so 10.5 becomes 10.
    const double x = std::nearbyint(mean_x);
    line.x1 = line.x2 = x;
    line.y1 = min_y;
    line.y2 = max_y;
    line.angle_degrees = 90.0;
  };
  // A vertical scan finds edges that run across the region, so the line is drawn level at the mean
  // y.
  if (direction == AutoMeasurementDirection::Vertical) {
    const double y = std::nearbyint(mean_y);
    line.x1 = min_x;
    line.x2 = max_x;
    line.y1 = line.y2 = y;
    line.angle_degrees = 0.0;
  } else if (direction == AutoMeasurementDirection::Horizontal) {
    vertical_line();
  } else {
    double sxx = 0.0, sxy = 0.0;
    for (const auto& p : points) {
      sxx += (p.x - mean_x) * (p.x - mean_x);
      sxy += (p.x - mean_x) * (p.y - mean_y);
    }
    // Points in a single column have no spread in x, so the slope would divide by zero; they get
    // the vertical line instead.
    if (sxx < kMachineEpsilon) {
      vertical_line();
    } else {
      const double b = sxy / sxx;
      const double c = mean_y - b * mean_x;
      line.x1 = min_x;
      // The ends are rounded before the angle is taken, so the angle matches the line as stored. A
      // slope of 0.5 and offset 10 between x = 20 and 60 give y = 20 and 40, about 26.6 degrees.
      line.y1 = std::nearbyint(b * min_x + c);
      line.x2 = max_x;
      line.y2 = std::nearbyint(b * max_x + c);
      line.angle_degrees = std::atan2(line.y2 - line.y1, line.x2 - line.x1) * kDegreesPerRadian;
    }
  }
  return line;
}

std::expected<model::AutoMeasurementEdgePreview, model::CommandError> preview_edges(
    std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
    const model::AutoMeasurementTool& tool) {
  // Checked first because the later steps index the pixels by width and height.
  if (auto checked = check_rgb_frame_size(rgb.size(), width, height); !checked) {
    return std::unexpected(checked.error());
  }
  if (!tool.search_roi) return build_edge_preview_failure(tool, AutoMeasurementResultStatus::Warning, "Search ROI is missing.");
  const model::AutoMeasurementSearchRoi& search_roi = *tool.search_roi;
  if (search_roi.roi_type != model::AutoMeasurementSearchRoiType::EdgeDistance) {
    return build_edge_preview_failure(tool, AutoMeasurementResultStatus::NotSupported,
                                      "Edge Preview supports Edge Distance Search ROI tools.");
  }
  // The rectangle must be valid before pixels are read through it; the validator's own message is
  // passed on.
  if (auto valid = validate_roi(search_roi.rect, width, height); !valid) {
    return build_edge_preview_failure(tool, AutoMeasurementResultStatus::Warning, valid.error().message);
  }
  const std::vector<std::uint8_t> grey = rgb_to_grey(rgb);
  model::AutoMeasurementEdgePreview preview = preview_frame(tool);
  const AutoMeasurementDirection direction = preview.direction;
  if (direction == AutoMeasurementDirection::Any) {
    single_edge_preview(preview, grey, width, tool, direction);
    return preview;
  }

  const bool vertical = direction == AutoMeasurementDirection::Vertical;
  EdgeBandScan scan = scan_edge_bands(grey, width, tool, search_roi.rect, vertical);
  // The test is on points, not lines: bands that hold points but gave no line stay on the pair
  // path and are reported as having no stable pair.
  if (scan.points_a.empty() && scan.points_b.empty()) {
    single_edge_preview(preview, grey, width, tool, direction);
    return preview;
  }
  // A fitted edge is counted by its inliers, an unfitted one by its raw points.
  const std::uint32_t a = scan.first_line ? scan.first_line->inlier_count : saturate_u32(scan.points_a.size());
  const std::uint32_t b = scan.second_line ? scan.second_line->inlier_count : saturate_u32(scan.points_b.size());
  const std::uint32_t m = scan.minimum_points_per_band;
  const char* first_name = vertical ? "Top" : "Left";
  const char* second_name = vertical ? "Bottom" : "Right";
  const bool both = scan.first_line && scan.second_line;

  preview.uses_pair_preview = true;
  // The merged list is copied before the two band lists are moved out further down; moving them
  // earlier would leave it empty.
  preview.edge_points.reserve(scan.points_a.size() + scan.points_b.size());
  preview.edge_points.insert(preview.edge_points.end(), scan.points_a.begin(), scan.points_a.end());
  preview.edge_points.insert(preview.edge_points.end(), scan.points_b.begin(), scan.points_b.end());
  sort_points_row_major(preview.edge_points);
  preview.edge_point_count = saturate_u32(preview.edge_points.size());
  if (scan.first_line) preview.first_edge = scan.first_line->candidate_line();
  if (scan.second_line) preview.second_edge = scan.second_line->candidate_line();
  preview.edge_point_count_a = a;
  preview.edge_point_count_b = b;
  preview.edge_points_a = std::move(scan.points_a);
  preview.edge_points_b = std::move(scan.points_b);
  preview.edge_quality = scan.quality.level;
  // The status depends on lines and counts, not on the quality level, so a pair graded Poor can be
  // Measured here although measure_edge_pair would refuse it.
  const bool enough = both && a >= m && b >= m;
  preview.status = enough ? AutoMeasurementResultStatus::Measured : AutoMeasurementResultStatus::Warning;

  const std::string counts = pair_counts(first_name, a, second_name, b);
  const std::uint32_t larger = std::max(a, b);
  const std::uint32_t smaller = std::min(a, b);
  // Asks for confirmation when one edge is strong and the other under a quarter of it. With a
  // minimum of 8, counts of 40 and 9 qualify (40 >= 32, ratio 0.225), while 40 and 10 do not,
  // since 0.25 is not below the limit. The 4ULL widens the product to 64 bits so it cannot wrap.
  if (enough && larger >= 4ULL * m && static_cast<double>(smaller) / static_cast<double>(larger) < 0.25) {
    const char* weaker = a < b ? first_name : second_name;
    preview.message = "Pair found. " + counts + ". Confirm " + base::to_ascii_lower(weaker) + " edge.";
  } else if (enough) {
    preview.message = "Pair found. " + counts + ".";
  } else if (both) {
    // Both lines exist, so at least one of them has fewer inliers than the minimum.
    preview.message = "Not enough points on one edge. " + counts + ".";
  } else if (scan.first_line || scan.second_line) {
    preview.message = "Only one edge found. " + counts + ".";
  } else {
    preview.message = "No stable pair found. Try lower threshold.";
  }
  return preview;
}

}  // namespace kestrum::domain::auto_measurement
