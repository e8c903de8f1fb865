// The measures both stages of the circle candidate search share: the limits of a candidate
// circle, the circle through three points, residual, angular coverage and the weighted score.
// Internal to the search (circle_candidates.cpp and sample_circle_candidates.cpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "domain/auto_measurement/circle_candidates.hpp"

namespace kestrum::domain::auto_measurement::circle_detail {

inline constexpr std::size_t kMinimumInliers = 20;
inline constexpr double kMinimumCoverage = 0.35;
inline constexpr double kSmallestRadius = 4.0;
inline constexpr double kCollinear = 1e-9;
inline constexpr int kSectors = 36;

struct Limits {
  double largest_radius;
  double width;
  double height;
};

inline double distance_to(const PlanePoint& p, double cx, double cy) { return std::hypot(p.x - cx, p.y - cy); }

inline double circumcircle_denominator(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c) {
  return 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
}

inline Circle circumcircle(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c, double d) {
  const double a2 = a.x * a.x + a.y * a.y;
  const double b2 = b.x * b.x + b.y * b.y;
  const double c2 = c.x * c.x + c.y * c.y;
  const double cx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
  const double cy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
  return {cx, cy, distance_to(a, cx, cy)};
}

inline bool breaks_loose_bounds(double cx, double cy, double r, const Limits& limits) {
  const double slack = 0.12 * r;
  return !(cx - r >= -slack && cy - r >= -slack && cx + r <= limits.width + slack && cy + r <= limits.height + slack);
}

inline bool lies_inside(double cx, double cy, double r, const Limits& limits) {
  return cx - r >= 1.0 && cy - r >= 1.0 && cx + r <= limits.width - 1.0 && cy + r <= limits.height - 1.0;
}

inline double residual_of(std::span<const PlanePoint> points, double cx, double cy, double r) {
  double sum = 0.0;
  for (const auto& p : points) {
    const double e = distance_to(p, cx, cy) - r;
    sum += e * e;
  }
  return std::sqrt(sum / static_cast<double>(points.size()));
}

inline int sector_of(double angle) {
  double sector = std::floor((angle + std::numbers::pi) / (2.0 * std::numbers::pi) * kSectors);
  if (!(sector >= 0.0)) sector = 0.0;
  if (sector > kSectors - 1) sector = kSectors - 1;
  return static_cast<int>(sector);
}

// Coverage from the points' angles about the centre (atan2(y − cy, x − cx)).
inline double coverage_of_angles(std::span<const double> angles) {
  bool hit[kSectors] = {};
  int distinct = 0;
  for (double angle : angles) {
    const int s = sector_of(angle);
    if (!hit[s]) {
      hit[s] = true;
      ++distinct;
    }
  }
  return static_cast<double>(distinct) / kSectors;
}

// Every term is a monotone function of its input and the terms are added in a fixed order, so
// larger counts, coverage and circularity and a smaller residual never lower the score, in
// floating point as in exact arithmetic: the filters of the sampling stage rely on that.
inline double candidate_score(std::size_t n, double residual, double radius, double coverage, double circularity,
                              bool inside) {
  return 0.1 * std::min(1.0, static_cast<double>(n) / 140.0) +
         0.3 * std::clamp(1.0 - (residual / radius) / 0.15, 0.0, 1.0) + 0.3 * coverage +
         0.2 * std::clamp(circularity / 0.85, 0.0, 1.0) + (inside ? 0.1 : 0.1 * 0.55);
}

// The sampling stage over a point pool (sample_circle_candidates.cpp).
std::optional<CircleCandidate> sample_circle_candidates(const std::vector<PlanePoint>& pool, const Limits& limits,
                                                        SimdLevel level);

}  // namespace kestrum::domain::auto_measurement::circle_detail
