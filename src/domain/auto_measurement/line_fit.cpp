// Robust straight-line fit of one edge band's points (see line_fit.hpp). Pairwise slopes are
// taken on at most 64 evenly spread points so the quadratic step stays bounded; everything
// else uses all points. std::fma appears only in the residual and in evaluating the line.
#include "domain/auto_measurement/line_fit.hpp"

#include <algorithm>
#include <cmath>

#include "domain/auto_measurement/float_order.hpp"
#include "domain/auto_measurement/saturating_count.hpp"
#include "domain/auto_measurement/units.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

// Fits a line in two passes: a median-based estimate, which stray points hardly move, decides
// which points to keep, and least squares over those gives the final slope and intercept.
// fit_edge_line maps each point to an independent and a dependent coordinate first, so one set of
// formulas serves both scan directions, and recompute_line_ends maps the result back to x and y.
// The medians of a fit share one scratch buffer, which is cleared before each reuse.
constexpr std::size_t kFitSampleSize = 64;

struct Coordinates {
  double ind;
  double dep;
};

Coordinates coordinates_of(const model::AutoMeasurementEdgePoint& p, bool vertical) {
  return vertical ? Coordinates{p.x, p.y} : Coordinates{p.y, p.x};
}

double residual_of(const Coordinates& c, double slope, double intercept) {
  return std::fabs(c.dep - std::fma(slope, c.ind, intercept));
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

// The middle elements of the sorted list, found by selection on integer keys of the total
// order instead of a full sort: the same elements, so the same median.
double median_in_place(std::span<double> values) {
  if (values.empty()) return 0.0;
  const std::size_t n = values.size();
  std::vector<std::int64_t> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = total_order_key(values[i]);
  const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(keys.begin(), middle, keys.end());
  const double upper = double_of_total_order_key(*middle);
  if (n % 2 == 1) return upper;
  // After the selection everything before the middle is no larger than it, so the greatest of that
  // part is the lower middle element. For 9, 1, 7, 3 the upper is 7, the lower is 3 and the median
  // is 5.
  const double lower = double_of_total_order_key(*std::max_element(keys.begin(), middle));
  return (lower + upper) / 2.0;
}

double median(std::span<const double> values) {
  std::vector<double> copy(values.begin(), values.end());
  return median_in_place(copy);
}

std::vector<model::AutoMeasurementEdgePoint> select_fit_sample(std::span<const model::AutoMeasurementEdgePoint> points) {
  const std::size_t n = points.size();
  if (n <= kFitSampleSize) return {points.begin(), points.end()};
  std::vector<model::AutoMeasurementEdgePoint> sample;
  sample.reserve(kFitSampleSize);
  // Spreads the indices so that the first and last points are both taken: with 127 points the step
  // is 126 / 63 = 2, giving 0, 2, up to 126. Above 64 points the step exceeds 1, so no index
  // repeats.
  for (std::size_t i = 0; i < kFitSampleSize; ++i) sample.push_back(points[i * (n - 1) / (kFitSampleSize - 1)]);
  return sample;
}

void recompute_line_ends(FittedEdgeLine& line, bool vertical) {
  const double f_start = std::fma(line.slope, line.range_start, line.intercept);
  const double f_end = std::fma(line.slope, line.range_end, line.intercept);
  if (vertical) {
    line.x1 = line.range_start;
    line.y1 = f_start;
    line.x2 = line.range_end;
    line.y2 = f_end;
  } else {
    line.x1 = f_start;
    line.y1 = line.range_start;
    line.x2 = f_end;
    line.y2 = line.range_end;
  }
  // The range runs from low to high, so a zero slope gives 0 degrees for a vertical scan and 90
  // degrees for a horizontal one.
  line.angle_degrees = std::atan2(line.y2 - line.y1, line.x2 - line.x1) * kDegreesPerRadian;
}

std::optional<FittedEdgeLine> fit_edge_line(std::span<const model::AutoMeasurementEdgePoint> points, bool vertical,
                                            double threshold, std::uint32_t minimum_points_per_band) {
  const std::size_t n = points.size();
  if (n < 2) return std::nullopt;

  std::vector<Coordinates> all;
  all.reserve(n);
  for (const auto& p : points) all.push_back(coordinates_of(p, vertical));

  // Pairwise slopes over the sample.
  std::vector<Coordinates> sample;
  for (const auto& p : select_fit_sample(points)) sample.push_back(coordinates_of(p, vertical));
  std::vector<double> scratch;
  // Sized for the larger of its uses: at most 64 * 63 / 2 = 2016 slopes, or one residual per
  // point.
  scratch.reserve(std::max(sample.size() * (sample.size() - 1) / 2, n));
  for (std::size_t i = 0; i < sample.size(); ++i) {
    for (std::size_t j = i + 1; j < sample.size(); ++j) {
      const double d_ind = sample[j].ind - sample[i].ind;
      // Pairs sharing an independent coordinate have no finite slope and are skipped; if that
      // removes every pair, there is no line to fit.
      if (std::fabs(d_ind) > kMachineEpsilon) scratch.push_back((sample[j].dep - sample[i].dep) / d_ind);
    }
  }
  if (scratch.empty()) return std::nullopt;
  const double robust_slope = median_in_place(scratch);

  scratch.clear();
  for (const auto& c : all) scratch.push_back(c.dep - robust_slope * c.ind);
  const double robust_intercept = median_in_place(scratch);

  scratch.clear();
  for (const auto& c : all) scratch.push_back(residual_of(c, robust_slope, robust_intercept));
  // Three times the median residual, but at least 2 pixels. A median of 1.5 gives 4.5, while 0.4
  // gives 2; without the floor, a median of 0 would discard every point not exactly on the line.
  const double cut = std::max(3.0 * median_in_place(scratch), 2.0);

  std::vector<std::size_t> inliers;
  inliers.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Indices are stored because the sums below need both the coordinates and the strength of the
    // same point.
    if (residual_of(all[i], robust_slope, robust_intercept) <= cut) inliers.push_back(i);
  }
  if (inliers.size() < 2) return std::nullopt;

  const double count = static_cast<double>(inliers.size());
  double sum_ind = 0.0;
  double sum_dep = 0.0;
  double sum_strength = 0.0;
  for (std::size_t i : inliers) {
    sum_ind += all[i].ind;
    sum_dep += all[i].dep;
    sum_strength += points[i].strength;
  }
  const double mean_ind = sum_ind / count;
  const double mean_dep = sum_dep / count;
  double sxx = 0.0;
  double sxy = 0.0;
  for (std::size_t i : inliers) {
    const double di = all[i].ind - mean_ind;
    sxx += di * di;
    sxy += di * (all[i].dep - mean_dep);
  }
  double slope = robust_slope;
  double intercept = robust_intercept;
  // With almost no spread along the independent axis the division would blow up, so the
  // median-based line is kept.
  if (sxx > kMachineEpsilon) {
    slope = sxy / sxx;
    intercept = mean_dep - mean_ind * slope;
  }

  scratch.clear();
  double range_start = all[inliers.front()].ind;
  double range_end = range_start;
  for (std::size_t i : inliers) {
    scratch.push_back(residual_of(all[i], slope, intercept));
    range_start = std::min(range_start, all[i].ind);
    range_end = std::max(range_end, all[i].ind);
  }
  const double residual_pixels = median_in_place(scratch);
  // A line needs a finite range of positive length, otherwise its ends would coincide.
  if (!std::isfinite(range_start) || !std::isfinite(range_end) || range_start >= range_end) return std::nullopt;

  FittedEdgeLine line;
  line.inlier_count = saturate_u32(inliers.size());
  line.outlier_ratio = 1.0 - count / static_cast<double>(n);
  line.residual_pixels = residual_pixels;
  line.slope = slope;
  line.intercept = intercept;
  line.range_start = range_start;
  line.range_end = range_end;

  // The four terms lie in [0, 1] and their weights add up to 1, so the score does too. Residual
  // 1.5, outlier ratio 0.2, 12 inliers against a minimum of 8 and mean strength 90 at threshold 30
  // give 0.75, 0.7, 0.75 and 0.75, and a score of 0.7375.
  const double residual_term = clamp01(1.0 - residual_pixels / 6.0);
  const double inlier_term = clamp01(1.0 - 1.5 * line.outlier_ratio);
  const double count_term = clamp01(count / std::max(2.0 * static_cast<double>(minimum_points_per_band), 1.0));
  const double strength_term = clamp01((sum_strength / count) / std::max(4.0 * threshold, 1.0));
  line.score = 0.25 * residual_term + 0.25 * inlier_term + 0.3 * count_term + 0.2 * strength_term;
  line.confidence = line.score;

  recompute_line_ends(line, vertical);
  // The position is the line's value at the middle of its range.
  line.position = std::fma(slope, (range_start + range_end) * 0.5, intercept);
  return line;
}

}  // namespace kestrum::domain::auto_measurement
