// Robust straight-line fit of one edge band's points: median of pairwise slopes, median
// intercept, a residual cut and a least-squares refit on the survivors. Refuses fewer than two
// usable points, points on one independent coordinate and degenerate ranges (no line).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/auto_measurement.hpp"

namespace kestrum::domain::auto_measurement {

// Vertical scans fit y = slope x + intercept (edges run along x); horizontal scans fit
// x = slope y + intercept.
struct FittedEdgeLine {
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 0.0;
  double y2 = 0.0;
  double angle_degrees = 0.0;
  double score = 0.0;
  double position = 0.0;
  std::uint32_t inlier_count = 0;
  double confidence = 0.0;
  double outlier_ratio = 0.0;
  double residual_pixels = 0.0;
  double slope = 0.0;
  double intercept = 0.0;
  double range_start = 0.0;
  double range_end = 0.0;

  model::AutoMeasurementCandidateLine candidate_line() const {
    return model::AutoMeasurementCandidateLine{x1, y1, x2, y2, angle_degrees, score};
  }
};

// Median under the total order of reals; an empty list gives 0. Sorts the caller's scratch.
double median_in_place(std::span<double> values);
double median(std::span<const double> values);

std::vector<model::AutoMeasurementEdgePoint> select_fit_sample(std::span<const model::AutoMeasurementEdgePoint> points);

std::optional<FittedEdgeLine> fit_edge_line(std::span<const model::AutoMeasurementEdgePoint> points, bool vertical,
                                            double threshold, std::uint32_t minimum_points_per_band);

// Recomputes the ends and the angle of a line over its own range (the position is left alone).
void recompute_line_ends(FittedEdgeLine& line, bool vertical);

}  // namespace kestrum::domain::auto_measurement
