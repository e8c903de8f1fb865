// Finds the one circle that best explains the traced borders of a circle tool's edge map:
// each long border's smallest enclosing circle, then 4096 seeded three-point samples from a
// bounded point pool, scored and graded. Refuses radii under 4 or over 0.58 × min(w, h) and
// circles leaving the plane by more than 12 % of their radius (no candidate).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "domain/auto_measurement/border_tracing.hpp"
#include "domain/simd/simd_level.hpp"

namespace kestrum::domain::auto_measurement {

struct CircleCandidate {
  std::vector<PlanePoint> points;
  double centre_x = 0.0;
  double centre_y = 0.0;
  double radius = 0.0;
  double residual = 0.0;
  double coverage = 0.0;
  double circularity = 0.0;
  double score = 0.0;
  bool inside = false;
  bool sampled = false;
};

struct Circle {
  double centre_x = 0.0;
  double centre_y = 0.0;
  double radius = 0.0;
};

// One step of the 64-bit xorshift generator; returns the new state, which is the draw.
inline std::uint64_t xorshift_next(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// 2 (top), 1 (middle) or 0 (low).
int grade_circle_quality(const CircleCandidate& candidate);
bool is_better_circle(const CircleCandidate& challenger, const CircleCandidate& current);

double polygon_circularity(std::span<const PlanePoint> points);
std::vector<PlanePoint> convex_hull(std::span<const PlanePoint> sorted_distinct);
Circle minimum_enclosing_circle(std::vector<PlanePoint> points);
void dedup_consecutive_points(std::vector<PlanePoint>& points);

// `level` picks the SIMD path of the sampling stage's inlier filter; every level gives the same
// candidate.
std::optional<CircleCandidate> search_circle_candidates(std::span<const EdgeBorder> borders, std::uint32_t width,
                                                        std::uint32_t height, SimdLevel level = SimdLevel::best);

}  // namespace kestrum::domain::auto_measurement
