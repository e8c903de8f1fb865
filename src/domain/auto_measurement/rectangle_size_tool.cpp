// Rectangle size tool (see rectangle_size_tool.hpp). Sobel responses are computed on demand;
// no gradient planes are kept.
#include "domain/auto_measurement/rectangle_size_tool.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "domain/auto_measurement/tolerance.hpp"
#include "domain/auto_measurement/tool_result.hpp"
#include "domain/auto_measurement/units.hpp"
#include "domain/image/extract_roi_plane.hpp"
#include "domain/image/sobel.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

constexpr std::string_view kNoReliableBoundaries = "Could not find reliable rectangular boundaries.";

double abs_gx(const RoiPlane& p, std::uint32_t x, std::uint32_t y) {
  return std::fabs(sobel_x(p.pixels, p.width, p.height, x, y));
}
double abs_gy(const RoiPlane& p, std::uint32_t x, std::uint32_t y) {
  return std::fabs(sobel_y(p.pixels, p.width, p.height, x, y));
}

double mean_of(std::span<const double> values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// The points (along, across) of one boundary on every second line, each the strongest
// response within ±4 of the boundary, kept when it reaches the threshold.
template <typename Response>
std::vector<std::pair<double, double>> collect_edge_points(std::uint32_t lines, std::uint32_t extent,
                                                           std::uint32_t boundary, double threshold,
                                                           Response response) {
  std::vector<std::pair<double, double>> points;
  const std::uint32_t lo = boundary >= 4 ? boundary - 4 : 0;
  const std::uint32_t hi = std::min(boundary + 4, extent - 1);
  for (std::uint32_t line = 0; line < lines; line += 2) {
    std::uint32_t best_at = lo;
    double best = -1.0;
    for (std::uint32_t at = lo; at <= hi; ++at) {
      const double g = response(at, line);
      if (g > best) {
        best = g;
        best_at = at;
      }
    }
    if (best >= threshold) points.emplace_back(static_cast<double>(line), static_cast<double>(best_at));
  }
  return points;
}

std::optional<double> tilt_of(const std::vector<std::pair<double, double>>& points) {
  if (points.size() < 8) return std::nullopt;
  double sum_a = 0.0;
  double sum_b = 0.0;
  for (const auto& [a, b] : points) {
    sum_a += a;
    sum_b += b;
  }
  const double mean_a = sum_a / static_cast<double>(points.size());
  const double mean_b = sum_b / static_cast<double>(points.size());
  double saa = 0.0;
  double sab = 0.0;
  for (const auto& [a, b] : points) {
    saa += (a - mean_a) * (a - mean_a);
    sab += (a - mean_a) * (b - mean_b);
  }
  if (!(saa > 0.0)) return std::nullopt;
  return std::atan(std::fabs(sab / saa)) * kDegreesPerRadian;
}

model::AutoMeasurementToolResult refuse(const model::AutoMeasurementTool& tool, std::string_view message) {
  return build_tool_result(tool, model::AutoMeasurementResultStatus::Warning, message);
}

}  // namespace

std::vector<double> smooth_profile(std::span<const double> profile) {
  const std::size_t n = profile.size();
  std::vector<double> smoothed(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t lo = i >= 2 ? i - 2 : 0;
    const std::size_t hi = std::min(i + 2, n - 1);
    double sum = 0.0;
    for (std::size_t k = lo; k <= hi; ++k) sum += profile[k];
    smoothed[i] = sum / static_cast<double>(hi - lo + 1);
  }
  return smoothed;
}

std::pair<std::size_t, double> find_profile_peak(std::span<const double> profile, std::size_t a, std::size_t b) {
  if (profile.empty()) return {0, 0.0};
  const std::size_t lo = std::min(a, profile.size() - 1);
  const std::size_t hi = std::min(b, profile.size() - 1);
  std::size_t best_at = lo;
  double best = profile[lo];
  for (std::size_t i = lo + 1; i <= hi; ++i) {
    if (profile[i] > best) {
      best = profile[i];
      best_at = i;
    }
  }
  return {best_at, best};
}

double vertical_edge_support(const RoiPlane& plane, std::uint32_t column, double threshold) {
  const std::uint32_t lo = column >= 2 ? column - 2 : 0;
  const std::uint32_t hi = std::min(column + 2, plane.width - 1);
  std::uint64_t supported = 0;
  for (std::uint32_t y = 0; y < plane.height; ++y) {
    double best = 0.0;
    for (std::uint32_t x = lo; x <= hi; ++x) best = std::max(best, abs_gx(plane, x, y));
    if (best >= threshold) ++supported;
  }
  return static_cast<double>(supported) / static_cast<double>(plane.height);
}

double horizontal_edge_support(const RoiPlane& plane, std::uint32_t row, double threshold) {
  const std::uint32_t lo = row >= 2 ? row - 2 : 0;
  const std::uint32_t hi = std::min(row + 2, plane.height - 1);
  std::uint64_t supported = 0;
  for (std::uint32_t x = 0; x < plane.width; ++x) {
    double best = 0.0;
    for (std::uint32_t y = lo; y <= hi; ++y) best = std::max(best, abs_gy(plane, x, y));
    if (best >= threshold) ++supported;
  }
  return static_cast<double>(supported) / static_cast<double>(plane.width);
}

std::optional<double> vertical_edge_tilt(const RoiPlane& plane, std::uint32_t column, double threshold) {
  return tilt_of(collect_edge_points(plane.height, plane.width, column, threshold,
                                     [&](std::uint32_t x, std::uint32_t y) { return abs_gx(plane, x, y); }));
}

std::optional<double> horizontal_edge_tilt(const RoiPlane& plane, std::uint32_t row, double threshold) {
  return tilt_of(collect_edge_points(plane.width, plane.height, row, threshold,
                                     [&](std::uint32_t y, std::uint32_t x) { return abs_gy(plane, x, y); }));
}

model::AutoMeasurementToolResult measure_rectangle_size(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                                        std::uint32_t /*frame_height*/,
                                                        const std::optional<model::CalibrationInfo>& calibration,
                                                        const model::AutoMeasurementTool& tool, const model::Roi& roi) {
  const std::uint32_t w = roi.width;
  const std::uint32_t h = roi.height;
  if (w < 24 || h < 24) return refuse(tool, "Search ROI is too small. Use a larger ROI around the rectangular target.");

  const std::vector<std::uint8_t> pixels = extract_roi_plane(grey, frame_width, roi, true);
  const RoiPlane plane{pixels, w, h};
  std::vector<double> columns(w, 0.0);
  std::vector<double> rows(h, 0.0);
  for (std::uint32_t y = 0; y < h; ++y) {
    double row_sum = 0.0;
    for (std::uint32_t x = 0; x < w; ++x) {
      columns[x] += abs_gx(plane, x, y);
      row_sum += abs_gy(plane, x, y);
    }
    rows[y] = row_sum / static_cast<double>(w);
  }
  for (double& c : columns) c /= static_cast<double>(h);
  const std::vector<double> sc = smooth_profile(columns);
  const std::vector<double> sr = smooth_profile(rows);

  const auto [left, peak_left] = find_profile_peak(sc, 2, w / 2 - 2);
  const auto [right, peak_right] = find_profile_peak(sc, w / 2 + 2, w - 3);
  const auto [top, peak_top] = find_profile_peak(sr, 2, h / 2 - 2);
  const auto [bottom, peak_bottom] = find_profile_peak(sr, h / 2 + 2, h - 3);

  const double column_threshold = std::max(1.35 * mean_of(sc), 6.0);
  if (peak_left < column_threshold || peak_right < column_threshold) return refuse(tool, kNoReliableBoundaries);
  const double row_threshold = std::max(1.35 * mean_of(sr), 6.0);
  if (peak_top < row_threshold || peak_bottom < row_threshold) return refuse(tool, kNoReliableBoundaries);

  const double width = static_cast<double>(right) - static_cast<double>(left);
  const double height = static_cast<double>(bottom) - static_cast<double>(top);
  if (width < std::max(0.1 * w, 8.0) || height < std::max(0.1 * h, 8.0)) {
    return refuse(tool, "Detected width or height is too small. Draw a clearer ROI around the target.");
  }

  const double t_vertical = std::max(0.35 * std::min(peak_left, peak_right), 20.0);
  const double t_horizontal = std::max(0.35 * std::min(peak_top, peak_bottom), 20.0);
  const auto left_col = static_cast<std::uint32_t>(left);
  const auto right_col = static_cast<std::uint32_t>(right);
  const auto top_row = static_cast<std::uint32_t>(top);
  const auto bottom_row = static_cast<std::uint32_t>(bottom);
  const double s_left = vertical_edge_support(plane, left_col, t_vertical);
  const double s_right = vertical_edge_support(plane, right_col, t_vertical);
  const double s_top = horizontal_edge_support(plane, top_row, t_horizontal);
  const double s_bottom = horizontal_edge_support(plane, bottom_row, t_horizontal);
  if (std::min(s_left, s_right) < 0.12 || std::min(s_top, s_bottom) < 0.12) return refuse(tool, kNoReliableBoundaries);

  double tilt = 0.0;
  for (const auto& t : {vertical_edge_tilt(plane, left_col, t_vertical), vertical_edge_tilt(plane, right_col, t_vertical),
                        horizontal_edge_tilt(plane, top_row, t_horizontal),
                        horizontal_edge_tilt(plane, bottom_row, t_horizontal)}) {
    if (t) tilt = std::max(tilt, *t);
  }
  const double balance = std::min(std::min(peak_left, peak_right) / std::max(peak_left, peak_right),
                                  std::min(peak_top, peak_bottom) / std::max(peak_top, peak_bottom));
  const double support = std::min(std::min(s_left, s_right), std::min(s_top, s_bottom));

  const double clearance = std::min(std::min(static_cast<double>(left), static_cast<double>(top)),
                                    std::min(static_cast<double>(w - 1 - right_col), static_cast<double>(h - 1 - bottom_row)));
  bool fair;
  std::string text;
  if (std::max(0.03 * std::min(w, h), 3.0) >= clearance) {
    fair = true;
    text = "ROI may be too tight. Include more area around the object.";
  } else {
    fair = balance < 0.45 || support < 0.22 || tilt > 6.0;
    if (tilt > 6.0) {
      text = "Target may be rotated. Width / Height uses axis-aligned boundaries.";
    } else if (fair) {
      text = "Width / Height detection is uncertain. Check ROI, lighting, focus, or background.";
    } else {
      text = "Width and height measured under the current setup.";
    }
  }

  model::AutoMeasurementToolResult result = start_tool_result(tool);
  result.values.push_back(evaluate_tolerance("Width", width, calibration, tool.evaluation_mode, tool.width_tolerance));
  result.values.push_back(evaluate_tolerance("Height", height, calibration, tool.evaluation_mode, tool.height_tolerance));
  result.status = tool_status_from_values(result.values);
  if (fair && tool.evaluation_mode == model::AutoMeasurementEvaluationMode::MeasureOnly) {
    result.message = text + " " + std::string(kToleranceNotConfigured);
  } else {
    result.message = evaluate_size_tolerances(result.status, result.values, fair);
  }

  result.quality.level = fair ? model::AutoMeasurementQualityLevel::Fair : model::AutoMeasurementQualityLevel::Good;
  result.quality.score = std::clamp(0.35 * balance + 0.65 * support, 0.0, 1.0);
  result.quality.message = text;
  const double points = std::round(2.0 * h * std::min(s_left, s_right) + 2.0 * w * std::min(s_top, s_bottom));
  result.quality.point_count = static_cast<std::uint32_t>(std::clamp(points, 0.0, 4294967295.0));
  result.quality.support_ratio = support;
  result.quality.residual_pixels = std::nullopt;
  result.quality.coverage = std::nullopt;
  result.quality.edge_pair = std::nullopt;

  model::AutoMeasurementGeometryRectangle rectangle;
  rectangle.left = static_cast<double>(roi.x) + static_cast<double>(left);
  rectangle.top = static_cast<double>(roi.y) + static_cast<double>(top);
  rectangle.right = static_cast<double>(roi.x) + static_cast<double>(right);
  rectangle.bottom = static_cast<double>(roi.y) + static_cast<double>(bottom);
  result.geometry = model::AutoMeasurementGeometry{rectangle};
  return result;
}

}  // namespace kestrum::domain::auto_measurement
