// Circle candidate search (see circle_candidates.hpp). No least-squares fit anywhere: the
// other points only measure how well a circle fits. The inlier pass of the sampling stage
// runs a squared-distance prefilter with a safety margin before the exact hypot test, so
// its answers are those of the exact test alone.
#include "domain/auto_measurement/circle_candidates.hpp"

#include <algorithm>
#include <cmath>
#include <bit>
#include <numbers>

#include "domain/auto_measurement/common.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

constexpr std::size_t kPoolLimit = 4096;
constexpr std::size_t kPoolPerBorder = 96;
constexpr int kSampleDraws = 4096;
constexpr std::size_t kMinimumBorderPoints = 20;
constexpr std::size_t kMinimumPool = 20;
constexpr std::size_t kMinimumInliers = 20;
constexpr double kMinimumCoverage = 0.35;
constexpr double kSmallestRadius = 4.0;
constexpr double kEnclosingTolerance = 1e-7;
constexpr double kCollinear = 1e-9;
constexpr int kSectors = 36;
constexpr std::uint64_t kHullShuffleSeed = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kSamplingSeed = 0xd1b54a32d192ed03ULL;

struct Limits {
  double largest_radius;
  double width;
  double height;
};

double distance_to(const PlanePoint& p, double cx, double cy) { return std::hypot(p.x - cx, p.y - cy); }

Circle circle_on_diameter(const PlanePoint& a, const PlanePoint& b) {
  const double cx = (a.x + b.x) / 2.0;
  const double cy = (a.y + b.y) / 2.0;
  return {cx, cy, distance_to(a, cx, cy)};
}

double circumcircle_denominator(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c) {
  return 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
}

Circle circumcircle(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c, double d) {
  const double a2 = a.x * a.x + a.y * a.y;
  const double b2 = b.x * b.x + b.y * b.y;
  const double c2 = c.x * c.x + c.y * c.y;
  const double cx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
  const double cy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
  return {cx, cy, distance_to(a, cx, cy)};
}

bool contains(const Circle& circle, const PlanePoint& p) {
  return distance_to(p, circle.centre_x, circle.centre_y) <= circle.radius + kEnclosingTolerance;
}

Circle circle_through(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c) {
  const double d = circumcircle_denominator(a, b, c);
  if (std::fabs(d) >= kCollinear) return circumcircle(a, b, c, d);
  const Circle options[3] = {circle_on_diameter(a, b), circle_on_diameter(a, c), circle_on_diameter(b, c)};
  std::optional<Circle> best;
  for (const Circle& option : options) {
    if (!contains(option, a) || !contains(option, b) || !contains(option, c)) continue;
    if (!best || option.radius < best->radius) best = option;
  }
  if (best) return *best;
  // Nearly collinear points where no diameter circle holds all three: the widest one is the
  // closest to enclosing them.
  const Circle* widest = &options[0];
  for (const Circle& option : options) {
    if (option.radius > widest->radius) widest = &option;
  }
  return *widest;
}

bool breaks_loose_bounds(double cx, double cy, double r, const Limits& limits) {
  const double slack = 0.12 * r;
  return !(cx - r >= -slack && cy - r >= -slack && cx + r <= limits.width + slack && cy + r <= limits.height + slack);
}

bool lies_inside(double cx, double cy, double r, const Limits& limits) {
  return cx - r >= 1.0 && cy - r >= 1.0 && cx + r <= limits.width - 1.0 && cy + r <= limits.height - 1.0;
}

double residual_of(std::span<const PlanePoint> points, double cx, double cy, double r) {
  double sum = 0.0;
  for (const auto& p : points) {
    const double e = distance_to(p, cx, cy) - r;
    sum += e * e;
  }
  return std::sqrt(sum / static_cast<double>(points.size()));
}

int sector_of(double angle) {
  double sector = std::floor((angle + std::numbers::pi) / (2.0 * std::numbers::pi) * kSectors);
  if (!(sector >= 0.0)) sector = 0.0;
  if (sector > kSectors - 1) sector = kSectors - 1;
  return static_cast<int>(sector);
}

// Coverage from the points' angles about the centre (atan2(y − cy, x − cx)).
double coverage_of_angles(std::span<const double> angles) {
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

double angular_coverage(std::span<const PlanePoint> points, double cx, double cy) {
  std::vector<double> angles;
  angles.reserve(points.size());
  for (const auto& p : points) angles.push_back(std::atan2(p.y - cy, p.x - cx));
  return coverage_of_angles(angles);
}


double candidate_score(std::size_t n, double residual, double radius, double coverage, double circularity,
                       bool inside) {
  return 0.1 * std::min(1.0, static_cast<double>(n) / 140.0) +
         0.3 * std::clamp(1.0 - (residual / radius) / 0.15, 0.0, 1.0) + 0.3 * coverage +
         0.2 * std::clamp(circularity / 0.85, 0.0, 1.0) + (inside ? 0.1 : 0.1 * 0.55);
}

void extend_point_pool(std::vector<PlanePoint>& pool, const EdgeBorder& border) {
  if (pool.size() > kPoolLimit - 1) return;
  const std::size_t cap = std::min(kPoolLimit - pool.size(), kPoolPerBorder);
  const std::size_t n = border.size();
  const std::size_t step = std::max<std::size_t>(1, (n + cap - 1) / cap);
  for (std::size_t i = 0, taken = 0; i < n && taken < cap; i += step, ++taken) pool.push_back(border[i]);
}

bool sort_by_x_then_y(const PlanePoint& a, const PlanePoint& b) {
  if (std::strong_order(a.x, b.x) != 0) return total_less(a.x, b.x);
  return total_less(a.y, b.y);
}

std::optional<CircleCandidate> border_circle_candidate(const EdgeBorder& border, const Limits& limits) {
  if (border.size() < kMinimumBorderPoints) return std::nullopt;
  std::vector<PlanePoint> distinct(border.begin(), border.end());
  std::sort(distinct.begin(), distinct.end(), sort_by_x_then_y);
  dedup_consecutive_points(distinct);
  std::vector<PlanePoint> hull = distinct.size() > 2 ? convex_hull(distinct) : distinct;
  const Circle circle = minimum_enclosing_circle(std::move(hull));
  if (circle.radius < kSmallestRadius || circle.radius > limits.largest_radius) return std::nullopt;

  CircleCandidate candidate;
  candidate.centre_x = circle.centre_x;
  candidate.centre_y = circle.centre_y;
  candidate.radius = circle.radius;
  candidate.residual = residual_of(border, circle.centre_x, circle.centre_y, circle.radius);
  candidate.coverage = angular_coverage(border, circle.centre_x, circle.centre_y);
  candidate.circularity = polygon_circularity(border);
  candidate.inside = lies_inside(circle.centre_x, circle.centre_y, circle.radius, limits);
  if (breaks_loose_bounds(circle.centre_x, circle.centre_y, circle.radius, limits)) return std::nullopt;
  candidate.score = candidate_score(border.size(), candidate.residual, candidate.radius, candidate.coverage,
                                    candidate.circularity, candidate.inside);
  candidate.sampled = false;
  return candidate;
}

// A lower bound of the residual of a sampled circle, from the squared distances. Dropping
// repeated positions keeps every position at least once and never adds points, so the sum
// over each position once, divided by all inliers, is not above the candidate's; √d² is
// within a few units in the last place of hypot, and the slack and the final factor cover
// that and any order of summation.
template <typename Inliers>
double residual_lower_bound(const Inliers& inliers, double r) {
  const double slack = 1e-12 * (r + 1.0);
  double sum = 0.0;
  for (const auto& inlier : inliers) {
    if (!inlier.first_of_position) continue;
    const double e = std::max(0.0, std::fabs(std::sqrt(inlier.squared_distance) - r) - slack);
    sum += e * e;
  }
  return std::sqrt(sum * (1.0 - 1e-9) / static_cast<double>(inliers.size()));
}

// Whether a sampled circle with at most `count` points, a residual of at least `residual`
// and any coverage and circularity could beat the current best. Each term taken at its
// largest makes a score that is never smaller than the candidate's.
bool could_beat_with_residual(std::size_t count, double residual, double r, bool inside, const CircleCandidate& best,
                              int best_grade) {
  const double bound = candidate_score(count, residual, r, 1.0, 0.85, inside);
  const int grade_bound = (bound >= 0.82 && inside && residual / r <= 0.04) ? 2
                          : (bound >= 0.5 && residual / r <= 0.12)        ? 1
                                                                           : 0;
  return grade_bound > best_grade || (grade_bound == best_grade && bound > best.score);
}

// The sampling stage. The pool's coordinates are also kept as separate arrays so the inlier
// test runs as one tight loop. Work that cannot change the outcome is avoided, never
// approximated: the inlier test decides on the squared distance where that is certain (with
// a margin far above the rounding error) and asks hypot only near the band's rims; a draw
// whose best possible score cannot beat the current best is dropped before its sort,
// residual and circularity; each angle and distance is computed once and reused.
std::optional<CircleCandidate> sample_circle_candidates(const std::vector<PlanePoint>& pool, const Limits& limits) {
  const std::size_t n = pool.size();
  if (n < kMinimumPool) return std::nullopt;
  std::vector<double> xs(n);
  std::vector<double> ys(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = pool[i].x;
    ys[i] = pool[i].y;
  }
  struct Inlier {
    std::int64_t angle_key;
    std::uint32_t index;  // pool position: the stable tie-break of the angle sort
    double angle;
    double squared_distance;
    bool first_of_position;
  };
  std::vector<Inlier> inliers;
  inliers.reserve(n);
  std::vector<double> angles;
  angles.reserve(n);
  std::vector<PlanePoint> ordered;
  ordered.reserve(n);

  // Marks the first pool point of each position: repeated positions share their distance,
  // so they are inliers together, and the residual bound counts each position once.
  std::vector<char> first_of_position(n, 1);
  {
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t p = 0; p < n; ++p) order[p] = p;
    std::stable_sort(order.begin(), order.end(),
                     [&pool](std::uint32_t a, std::uint32_t b) { return sort_by_x_then_y(pool[a], pool[b]); });
    for (std::size_t q = 1; q < n; ++q) {
      if (pool[order[q]] == pool[order[q - 1]]) first_of_position[order[q]] = 0;
    }
  }

  std::optional<CircleCandidate> best;
  int best_grade = -1;
  std::uint64_t state = static_cast<std::uint64_t>(n) ^ kSamplingSeed;
  for (int draw = 0; draw < kSampleDraws; ++draw) {
    const std::size_t i = static_cast<std::size_t>(xorshift_next(state) % n);
    const std::size_t j = static_cast<std::size_t>(xorshift_next(state) % n);
    const std::size_t k = static_cast<std::size_t>(xorshift_next(state) % n);
    if (i == j || i == k || j == k) continue;
    const double d = circumcircle_denominator(pool[i], pool[j], pool[k]);
    if (std::fabs(d) < kCollinear) continue;
    const Circle circle = circumcircle(pool[i], pool[j], pool[k], d);
    const double r = circle.radius;
    if (r < kSmallestRadius || r > limits.largest_radius ||
        breaks_loose_bounds(circle.centre_x, circle.centre_y, r, limits)) {
      continue;
    }

    const double band = std::min(std::max(0.035 * r, 1.5), 3.5);
    const double inner = std::max(r - band, 0.0);
    const double outer = r + band;
    const double outside_lo = inner * inner * (1.0 - 1e-9);
    const double outside_hi = outer * outer * (1.0 + 1e-9);
    const double certain_lo = inner * inner * (1.0 + 1e-9);
    const double certain_hi = outer * outer * (1.0 - 1e-9);
    const double cx = circle.centre_x;
    const double cy = circle.centre_y;
    inliers.clear();
    for (std::size_t p = 0; p < n; ++p) {
      const double dx = xs[p] - cx;
      const double dy = ys[p] - cy;
      const double d2 = dx * dx + dy * dy;
      if (d2 < outside_lo || d2 > outside_hi) continue;
      if ((d2 >= certain_lo && d2 <= certain_hi) || std::fabs(std::hypot(dx, dy) - r) <= band) {
        inliers.push_back({0, static_cast<std::uint32_t>(p), 0.0, d2, first_of_position[p] != 0});
      }
    }
    if (inliers.size() < kMinimumInliers) continue;
    if (best && !could_beat_with_residual(inliers.size(), residual_lower_bound(inliers, r), r,
                                                           lies_inside(cx, cy, r, limits), *best, best_grade)) {
      continue;
    }

    angles.clear();
    for (Inlier& inlier : inliers) {
      inlier.angle = std::atan2(ys[inlier.index] - cy, xs[inlier.index] - cx);
      inlier.angle_key = total_order_key(inlier.angle);
      angles.push_back(inlier.angle);
    }
    // Dropping repeated positions keeps the set of sectors, so the coverage is known here.
    const double coverage = coverage_of_angles(angles);
    if (coverage < kMinimumCoverage) continue;
    const bool inside = lies_inside(cx, cy, r, limits);

    // The best this draw can do: at most this many points, a perfect residual and a perfect
    // circularity term. Sums of larger terms in the same order are never smaller, so the
    // bound holds in floating point too.
    if (best) {
      const double bound = candidate_score(inliers.size(), 0.0, r, coverage, 0.85, inside);
      const int grade_bound = (bound >= 0.82 && coverage >= 0.9 && inside) ? 2 : (bound >= 0.5 ? 1 : 0);
      if (grade_bound < best_grade || (grade_bound == best_grade && !(bound > best->score))) continue;
    }

    std::sort(inliers.begin(), inliers.end(), [](const Inlier& a, const Inlier& b) {
      return a.angle_key != b.angle_key ? a.angle_key < b.angle_key : a.index < b.index;
    });
    ordered.clear();
    for (const Inlier& inlier : inliers) {
      const PlanePoint& point = pool[inlier.index];
      if (!ordered.empty() && ordered.back() == point) continue;
      ordered.push_back(point);
    }
    if (ordered.size() < kMinimumInliers) continue;

    CircleCandidate candidate;
    candidate.centre_x = cx;
    candidate.centre_y = cy;
    candidate.radius = r;
    candidate.residual = residual_of(ordered, cx, cy, r);
    candidate.coverage = coverage;
    candidate.circularity = polygon_circularity(ordered);
    candidate.inside = inside;
    candidate.sampled = true;
    candidate.score = candidate_score(ordered.size(), candidate.residual, r, coverage, candidate.circularity, inside);
    if (!best || is_better_circle(candidate, *best)) {
      candidate.points = ordered;
      best_grade = grade_circle_quality(candidate);
      best = std::move(candidate);
    }
  }
  return best;
}

}  // namespace

int grade_circle_quality(const CircleCandidate& c) {
  const double relative_residual = c.residual / c.radius;
  if (c.score >= 0.82 && relative_residual <= 0.04 && c.coverage >= 0.75 && c.circularity >= 0.72 && c.inside &&
      (!c.sampled || c.coverage >= 0.9)) {
    return 2;
  }
  if (c.score >= 0.5 && relative_residual <= 0.12 && c.coverage >= 0.35 && c.circularity >= 0.3) return 1;
  return 0;
}

bool is_better_circle(const CircleCandidate& challenger, const CircleCandidate& current) {
  const int a = grade_circle_quality(challenger);
  const int b = grade_circle_quality(current);
  if (a != b) return a > b;
  return std::strong_order(challenger.score, current.score) > 0;
}

double polygon_circularity(std::span<const PlanePoint> points) {
  const std::size_t n = points.size();
  if (n <= 2) return 0.0;
  double perimeter = 0.0;
  double twice_area = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const PlanePoint& a = points[i];
    const PlanePoint& b = points[(i + 1) % n];
    perimeter += std::hypot(b.x - a.x, b.y - a.y);
    twice_area += a.x * b.y - a.y * b.x;
  }
  if (perimeter <= 0.0) return 0.0;
  return std::min(1.0, 2.0 * std::numbers::pi * std::fabs(twice_area) / (perimeter * perimeter));
}

void dedup_consecutive_points(std::vector<PlanePoint>& points) {
  points.erase(std::unique(points.begin(), points.end()), points.end());
}

std::vector<PlanePoint> convex_hull(std::span<const PlanePoint> sorted) {
  const auto cross = [](const PlanePoint& o, const PlanePoint& a, const PlanePoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<PlanePoint> lower;
  std::vector<PlanePoint> upper;
  for (const auto& p : sorted) {
    while (lower.size() >= 2 && cross(lower[lower.size() - 2], lower.back(), p) <= 0.0) lower.pop_back();
    lower.push_back(p);
  }
  for (std::size_t i = sorted.size(); i-- > 0;) {
    const auto& p = sorted[i];
    while (upper.size() >= 2 && cross(upper[upper.size() - 2], upper.back(), p) <= 0.0) upper.pop_back();
    upper.push_back(p);
  }
  lower.pop_back();
  upper.pop_back();
  lower.insert(lower.end(), upper.begin(), upper.end());
  return lower;
}

Circle minimum_enclosing_circle(std::vector<PlanePoint> points) {
  const std::size_t m = points.size();
  std::uint64_t state = static_cast<std::uint64_t>(m) ^ kHullShuffleSeed;
  for (std::size_t i = m; i-- > 1;) {
    const std::uint64_t draw = xorshift_next(state);
    std::swap(points[i], points[static_cast<std::size_t>(draw % (i + 1))]);
  }
  std::optional<Circle> circle;
  for (std::size_t i = 0; i < m; ++i) {
    if (circle && contains(*circle, points[i])) continue;
    circle = Circle{points[i].x, points[i].y, 0.0};
    for (std::size_t j = 0; j < i; ++j) {
      if (contains(*circle, points[j])) continue;
      circle = circle_on_diameter(points[i], points[j]);
      for (std::size_t k = 0; k < j; ++k) {
        if (contains(*circle, points[k])) continue;
        circle = circle_through(points[i], points[j], points[k]);
      }
    }
  }
  return circle.value_or(Circle{});
}

std::optional<CircleCandidate> search_circle_candidates(std::span<const EdgeBorder> borders, std::uint32_t width,
                                                        std::uint32_t height) {
  const Limits limits{0.58 * static_cast<double>(std::min(width, height)), static_cast<double>(width),
                      static_cast<double>(height)};
  std::vector<PlanePoint> pool;
  pool.reserve(kPoolLimit);
  std::optional<CircleCandidate> best_border;
  for (const EdgeBorder& border : borders) {
    extend_point_pool(pool, border);
    auto candidate = border_circle_candidate(border, limits);
    if (candidate && (!best_border || is_better_circle(*candidate, *best_border))) {
      candidate->points = border;
      best_border = std::move(candidate);
    }
  }
  std::optional<CircleCandidate> best_sampled = sample_circle_candidates(pool, limits);
  if (!best_sampled) return best_border;
  if (!best_border) return best_sampled;
  return is_better_circle(*best_sampled, *best_border) ? best_sampled : best_border;
}

}  // namespace kestrum::domain::auto_measurement
