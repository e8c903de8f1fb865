// Edge candidate band scan (see band_scan.hpp). Gradients are sampled on demand along each
// scan line and a band stops at its first peak, so the cost follows the band depth times the
// ROI's extent across the scan, not the ROI's area.
#include "domain/auto_measurement/band_scan.hpp"

#include <algorithm>
#include <cmath>

#include "domain/auto_measurement/edge_settings.hpp"
#include "domain/auto_measurement/float_order.hpp"
#include "domain/auto_measurement/pair_judgement.hpp"
#include "domain/image/extract_roi_plane.hpp"
#include "domain/image/sobel.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

using model::AutoMeasurementEdgePolarity;

// Finds two opposing edges in a ROI by walking scan lines inward from both ends. scan_edge_bands
// copies the ROI into its own plane, and find_band_peak searches that plane twice per inner scan
// line, once for each band. The peaks are moved to frame coordinates, then limit_edge_points sorts
// and thins them before the lines are fitted, compared and graded, so the fits see the thinned
// lists. The scan takes its axis as a bool, so a caller settles the direction beforehand, for
// which resolve_scan_direction exists. Nothing is kept between calls.
int sign_of(double g) { return g > 0.0 ? 1 : (g < 0.0 ? -1 : 0); }

// Any also lets a zero gradient through; the threshold and the sign test in find_band_peak decide
// what becomes of it.
bool passes_polarity(AutoMeasurementEdgePolarity polarity, double g) {
  switch (polarity) {
    case AutoMeasurementEdgePolarity::DarkToLight: return g > 0.0;
    case AutoMeasurementEdgePolarity::LightToDark: return g < 0.0;
    case AutoMeasurementEdgePolarity::Any: break;
  }
  return true;
}

// Borrows the pixels, so the vector behind the span must outlive the view. Positions and scan
// lines are ROI-local and stay at least one pixel inside the plane, because the gradient reads
// neighbours.
struct PlaneView {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width;
  std::uint32_t height;
  bool vertical;

  // The response across the edge at a band position of a scan line.
  double response(std::uint32_t scan_line, std::uint32_t position) const {
    // A vertical scan walks down a column, so the scan line is x and the position is y; a
    // horizontal scan swaps the two.
    return vertical ? sobel_y(pixels, width, height, scan_line, position)
                    : sobel_x(pixels, width, height, position, scan_line);
  }
};

// Peak search over one band; positions run from `start` towards `end` inclusive in steps of
// `step` (+1 for band A, -1 for band B). Returns the peak position along the scan.
std::optional<std::pair<double, double>> find_band_peak(const PlaneView& plane, std::uint32_t scan_line, std::int64_t start,
                                                        std::int64_t end, int step, double threshold,
                                                        AutoMeasurementEdgePolarity polarity) {
  // A run is a stretch of same-signed gradients that began at the threshold. `before` is the
  // magnitude just outside the peak or plateau, which the sub-pixel step needs later.
  bool in_run = false;
  int run_sign = 0;
  double peak = 0.0;
  std::int64_t plateau_start = 0;
  std::int64_t plateau_end = 0;
  double before = 0.0;
  double previous_g = 0.0;
  bool has_previous = false;

  // The end test sits at the bottom, so one position is examined even when start equals end. `end`
  // must be reachable from `start` in the direction of `step`, or the loop would run past it.
  for (std::int64_t pos = start;; pos += step) {
    const double g = plane.response(scan_line, static_cast<std::uint32_t>(pos));
    const double magnitude = std::fabs(g);
    const bool passes = passes_polarity(polarity, g);
    if (!in_run) {
      if (passes && magnitude >= threshold) {
        in_run = true;
        run_sign = sign_of(g);
        peak = magnitude;
        plateau_start = plateau_end = pos;
        // The sample ahead of the run was too weak to open it but still shapes the peak, so it
        // counts if it has the same sign. With another sign, or no earlier sample, the flank is
        // taken as 0.
        before = (has_previous && sign_of(previous_g) == run_sign) ? std::fabs(previous_g) : 0.0;
      }
    } else {
      // The threshold is not tested again inside a run, so a weaker sample of the same sign still
      // serves as the flank after the peak.
      const bool belongs = passes && sign_of(g) == run_sign;
      if (belongs && magnitude > peak) {
        before = peak;
        peak = magnitude;
        plateau_start = plateau_end = pos;
      } else if (belongs && magnitude == peak) {
        plateau_end = pos;
      } else {
        // The first sample that neither rises nor equals the peak ends the search, so a stronger
        // peak deeper in the band is not considered. A change of sign counts as a flank of 0.
        const double after = belongs ? magnitude : 0.0;
        // A plateau is reported at its middle: equal peaks at 10 to 13 give 11.5. Only a
        // single-pixel peak gets the parabola offset below.
        double position = static_cast<double>(plateau_start + plateau_end) / 2.0;
        if (plateau_start == plateau_end) {
          const double den = before - 2.0 * peak + after;
          // Vertex of the parabola through the three magnitudes. For 40, 100, 80 the denominator
          // is -80 and the offset 0.5 * (40 - 80) / -80 = 0.25, towards the stronger flank. A
          // denominator that is not negative has no maximum and leaves the offset at 0.
          double offset = den < 0.0 ? 0.5 * (before - after) / den : 0.0;
          offset = std::clamp(offset, -0.5, 0.5);
          // The offset is measured in walking order, so band B, which walks towards smaller
          // positions, has to subtract it.
          position += step > 0 ? offset : -offset;
        }
        return std::pair{position, peak};
      }
    }
    previous_g = g;
    has_previous = true;
    if (pos == end) break;
  }
  // The band ended while still in a run. There is no sample after the peak, so the position stays
  // without an offset.
  if (in_run) return std::pair{static_cast<double>(plateau_start + plateau_end) / 2.0, peak};
  return std::nullopt;
}

}  // namespace

model::AutoMeasurementDirection resolve_scan_direction(const model::AutoMeasurementTool& tool) {
  using model::AutoMeasurementDirection;
  AutoMeasurementDirection direction = tool.direction;
  if (tool.search_roi && tool.search_roi->direction != AutoMeasurementDirection::Any) direction = tool.search_roi->direction;
  if (direction != AutoMeasurementDirection::Any) return direction;
  if (tool.tool_type == model::AutoMeasurementToolType::Width) return AutoMeasurementDirection::Horizontal;
  if (tool.tool_type == model::AutoMeasurementToolType::Height) return AutoMeasurementDirection::Vertical;
  // Any can therefore reach the caller, which must pick an axis itself before scanning.
  return AutoMeasurementDirection::Any;
}

// Unlike the direction, a Search ROI polarity of Any is taken as it stands and does not fall back
// to the tool's.
model::AutoMeasurementEdgePolarity scan_polarity(const model::AutoMeasurementTool& tool) {
  return tool.search_roi ? tool.search_roi->polarity : tool.polarity;
}

std::vector<model::AutoMeasurementEdgePoint> select_evenly_spaced(
    const std::vector<model::AutoMeasurementEdgePoint>& sorted_points, std::uint32_t count) {
  std::vector<model::AutoMeasurementEdgePoint> selected;
  const std::size_t n = sorted_points.size();
  if (count == 0 || n == 0) return selected;
  // Handled apart because the spacing below divides by count - 1.
  if (count == 1) {
    selected.push_back(sorted_points[n / 2]);
    return selected;
  }
  selected.reserve(count);
  // The first and last points are both kept: 10 points and a count of 4 give indices 0, 3, 6, 9. A
  // count above the number of points would repeat indices; limit_edge_points calls this only with
  // more points than the limit.
  for (std::size_t i = 0; i < count; ++i) selected.push_back(sorted_points[i * (n - 1) / (count - 1)]);
  return selected;
}

std::vector<model::AutoMeasurementEdgePoint> limit_edge_points(std::vector<model::AutoMeasurementEdgePoint> points,
                                                               bool vertical, std::uint32_t limit) {
  // Orders points along the edge, which runs across the scan: by x for a vertical scan, by y for a
  // horizontal one. Thinning relies on this order to spread the kept points over the edge's whole
  // length. The later keys make the result independent of input order.
  std::stable_sort(points.begin(), points.end(), [vertical](const auto& a, const auto& b) {
    const double a_along = vertical ? a.x : a.y;
    const double b_along = vertical ? b.x : b.y;
    if (std::strong_order(a_along, b_along) != 0) return total_less(a_along, b_along);
    const double a_across = vertical ? a.y : a.x;
    const double b_across = vertical ? b.y : b.x;
    if (std::strong_order(a_across, b_across) != 0) return total_less(a_across, b_across);
    return total_less(a.strength, b.strength);
  });
  if (points.size() <= limit) return points;
  return select_evenly_spaced(points, limit);
}

EdgeBandScan scan_edge_bands(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                             const model::AutoMeasurementTool& tool, const model::Roi& roi, bool vertical) {
  const EffectiveEdgeSettings settings = effective_edge_settings(tool.edge_settings);
  const model::AutoMeasurementEdgePolarity polarity = scan_polarity(tool);
  const std::vector<std::uint8_t> plane_pixels = extract_roi_plane(grey, frame_width, roi, settings.smoothing);
  const PlaneView plane{plane_pixels, roi.width, roi.height, vertical};

  EdgeBandScan scan;
  scan.minimum_points_per_band = settings.minimum_points_per_band;
  scan.vertical = vertical;

  const std::int64_t along = vertical ? roi.height : roi.width;
  const std::int64_t across = vertical ? roi.width : roi.height;
  // With fewer than three pixels either way there is no inner pixel to sample. The lists then stay
  // empty and still pass through the fits and the grade.
  if (across >= 3 && along >= 3) {
    const double rounded = std::nearbyint(settings.band_ratio * static_cast<double>(along));
    // A negative or NaN product fails the comparison and becomes 0, so it never reaches the
    // integer cast.
    std::int64_t depth = rounded > 0.0 ? static_cast<std::int64_t>(rounded) : 0;
    // The inner max keeps the upper bound from dropping below 2, which std::clamp requires; for an
    // extent of 3, along - 2 is only 1.
    depth = std::clamp<std::int64_t>(depth, 2, std::max<std::int64_t>(along - 2, 2));
    // For an extent of 100 and a depth of 30, band A walks 1 to 30 and band B 98 down to 70.
    // Depths beyond half the extent make the bands overlap.
    const std::int64_t a_end = std::min(along - 2, depth);
    const std::int64_t b_end = std::max<std::int64_t>(along - depth, 1);
    scan.points_a.reserve(static_cast<std::size_t>(across));
    scan.points_b.reserve(static_cast<std::size_t>(across));
    for (std::int64_t line = 1; line <= across - 2; ++line) {
      const auto scan_line = static_cast<std::uint32_t>(line);
      const auto push = [&](std::vector<model::AutoMeasurementEdgePoint>& band, std::pair<double, double> peak) {
        if (vertical) {
          band.push_back({static_cast<double>(line) + roi.x, peak.first + roi.y, peak.second});
        } else {
          band.push_back({peak.first + roi.x, static_cast<double>(line) + roi.y, peak.second});
        }
      };
      if (auto peak = find_band_peak(plane, scan_line, 1, a_end, +1, settings.threshold, polarity)) {
        push(scan.points_a, *peak);
      }
      if (auto peak = find_band_peak(plane, scan_line, along - 2, b_end, -1, settings.threshold, polarity)) {
        push(scan.points_b, *peak);
      }
    }
  }

  scan.points_a = limit_edge_points(std::move(scan.points_a), vertical, settings.per_band_limit);
  scan.points_b = limit_edge_points(std::move(scan.points_b), vertical, settings.per_band_limit);
  scan.first_line = fit_edge_line(scan.points_a, vertical, settings.threshold, settings.minimum_points_per_band);
  scan.second_line = fit_edge_line(scan.points_b, vertical, settings.threshold, settings.minimum_points_per_band);
  std::optional<EdgeLineComparison> comparison;
  if (scan.first_line && scan.second_line) {
    comparison = compare_edge_lines(*scan.first_line, *scan.second_line, vertical, roi);
  }
  // The point counts are those after thinning, and the comparison is empty when either line is
  // missing; the grade is still computed.
  scan.quality = judge_edge_pair(scan.first_line, scan.second_line, comparison, tool.tool_type, scan.points_a.size(),
                                 scan.points_b.size(), settings.minimum_points_per_band);
  return scan;
}

}  // namespace kestrum::domain::auto_measurement
