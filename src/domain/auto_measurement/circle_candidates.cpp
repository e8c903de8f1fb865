// Circle candidate search (see circle_candidates.hpp): the border stage and the final choice;
// the sampling stage is sample_circle_candidates.cpp. No least-squares fit anywhere: the other
// points only measure how well a circle fits.
#include "domain/auto_measurement/circle_candidates.hpp"

#include <algorithm>
#include <cmath>
#include <bit>
#include <numbers>

#include "domain/auto_measurement/circle_measures.hpp"
#include "domain/auto_measurement/float_order.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

using namespace circle_detail;

// Picks one best circle from traced borders. For each border, search_circle_candidates first adds
// a thinned share of its points to a common pool, then rates the border's own minimum enclosing
// circle. Once the pool is complete it goes to the sampling stage, and the two winners meet in
// is_better_circle. The border path depends on its order: sort, remove duplicates, take the hull,
// then enclose it, while the fit is measured on the untouched border.
constexpr std::size_t kPoolLimit = 4096;
// Keeps a long border from crowding out the others: 42 full shares take 4032 places, so a 43rd
// border gets at most 64.
constexpr std::size_t kPoolPerBorder = 96;
constexpr std::size_t kMinimumBorderPoints = 20;
// Absolute slack in pixels, so that points lying on a circle are not reported outside through
// rounding, which would make the enclosing search rebuild it.
constexpr double kEnclosingTolerance = 1e-7;
// A fixed seed gives the same shuffle, and so the same circle, for the same hull.
constexpr std::uint64_t kHullShuffleSeed = 0x9e3779b97f4a7c15ULL;

Circle circle_on_diameter(const PlanePoint& a, const PlanePoint& b) {
  const double cx = (a.x + b.x) / 2.0;
  const double cy = (a.y + b.y) / 2.0;
  return {cx, cy, distance_to(a, cx, cy)};
}

bool contains(const Circle& circle, const PlanePoint& p) {
  return distance_to(p, circle.centre_x, circle.centre_y) <= circle.radius + kEnclosingTolerance;
}

Circle circle_through(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c) {
  const double d = circumcircle_denominator(a, b, c);
  // The denominator nears zero as the points approach one line, where the circumcircle is
  // unusable. The smallest circle on a pair that holds the third point replaces it: (0,0), (4,0),
  // (10,0) give centre (5,0) and radius 5.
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

double angular_coverage(std::span<const PlanePoint> points, double cx, double cy) {
  std::vector<double> angles;
  angles.reserve(points.size());
  for (const auto& p : points) angles.push_back(std::atan2(p.y - cy, p.x - cx));
  return coverage_of_angles(angles);
}

void extend_point_pool(std::vector<PlanePoint>& pool, const EdgeBorder& border) {
  // A full pool must return here, since a cap of 0 would divide by zero in the step.
  if (pool.size() > kPoolLimit - 1) return;
  const std::size_t cap = std::min(kPoolLimit - pool.size(), kPoolPerBorder);
  const std::size_t n = border.size();
  // Rounded up so the picks span the whole border instead of stopping early: 1000 points with a
  // cap of 96 give a step of 11 and 91 picks, the last at index 990.
  const std::size_t step = std::max<std::size_t>(1, (n + cap - 1) / cap);
  for (std::size_t i = 0, taken = 0; i < n && taken < cap; i += step, ++taken) pool.push_back(border[i]);
}

bool sort_by_x_then_y(const PlanePoint& a, const PlanePoint& b) {
  if (std::strong_order(a.x, b.x) != 0) return total_less(a.x, b.x);
  return total_less(a.y, b.y);
}

std::optional<CircleCandidate> border_circle_candidate(const EdgeBorder& border, const Limits& limits) {
  if (border.size() < kMinimumBorderPoints) return std::nullopt;
  // Sorting works on a copy because polygon_circularity needs the points in tracing order.
  std::vector<PlanePoint> distinct(border.begin(), border.end());
  std::sort(distinct.begin(), distinct.end(), sort_by_x_then_y);
  dedup_consecutive_points(distinct);
  // The hull has the same enclosing circle with fewer points. Tiny sets skip it, as convex_hull
  // would return nothing for a single point.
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
  // Breaking the loose bounds rejects the circle, whereas `inside` being false only weighs on its
  // score and bars the top grade.
  if (breaks_loose_bounds(circle.centre_x, circle.centre_y, circle.radius, limits)) return std::nullopt;
  candidate.score = candidate_score(border.size(), candidate.residual, candidate.radius, candidate.coverage,
                                    candidate.circularity, candidate.inside);
  candidate.sampled = false;
  return candidate;
}

}  // namespace

// Returns 2, 1 or 0, best first, and needs a non-zero radius. Score 0.85, residual 1.5 on radius
// 50 (0.03), coverage 0.8, circularity 0.75 and inside give 2 for a border circle but 1 for a
// sampled one, which needs coverage 0.9.
int grade_circle_quality(const CircleCandidate& c) {
  const double relative_residual = c.residual / c.radius;
  if (c.score >= 0.82 && relative_residual <= 0.04 && c.coverage >= 0.75 && c.circularity >= 0.72 && c.inside &&
      (!c.sampled || c.coverage >= 0.9)) {
    return 2;
  }
  if (c.score >= 0.5 && relative_residual <= 0.12 && c.coverage >= 0.35 && c.circularity >= 0.3) return 1;
  return 0;
}

// The grade outranks the score: grade 2 with 0.83 beats grade 1 with 0.95. A full tie returns
// false, so the current circle stays.
bool is_better_circle(const CircleCandidate& challenger, const CircleCandidate& current) {
  const int a = grade_circle_quality(challenger);
  const int b = grade_circle_quality(current);
  if (a != b) return a > b;
  return std::strong_order(challenger.score, current.score) > 0;
}

// Computes 4 pi area / perimeter squared over the closed polygon, so the points must be in border
// order. A square of side 10 gives 2 pi * 200 / 1600, about 0.785.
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
  // Points that all coincide have no perimeter and would divide zero by zero.
  if (perimeter <= 0.0) return 0.0;
  return std::min(1.0, 2.0 * std::numbers::pi * std::fabs(twice_area) / (perimeter * perimeter));
}

// Removes only neighbouring repeats, so the points must be sorted for all duplicates to go.
void dedup_consecutive_points(std::vector<PlanePoint>& points) {
  points.erase(std::unique(points.begin(), points.end()), points.end());
}

// Monotone chain: one pass builds the lower side, a reverse pass the upper. The input must be
// sorted by x then y and must not be empty, because both chains drop their last point. Points on a
// straight side are left out.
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
  // The last point of each chain is the first of the other, so it is dropped before joining.
  lower.pop_back();
  upper.pop_back();
  lower.insert(lower.end(), upper.begin(), upper.end());
  return lower;
}

// Incremental search: a point outside the current circle must lie on the boundary of the next one,
// so each inner loop fixes one more boundary point and rechecks the earlier points. The shuffle
// keeps the expected cost linear whatever order the hull comes in.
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
                                                        std::uint32_t height, SimdLevel level) {
  // The largest radius is a little over half the shorter side: a 100 by 80 plane allows 46.4.
  const Limits limits{0.58 * static_cast<double>(std::min(width, height)), static_cast<double>(width),
                      static_cast<double>(height)};
  std::vector<PlanePoint> pool;
  pool.reserve(kPoolLimit);
  std::optional<CircleCandidate> best_border;
  for (const EdgeBorder& border : borders) {
    // Runs before the border is rated, so borders too short for a circle of their own still feed
    // the sampling.
    extend_point_pool(pool, border);
    auto candidate = border_circle_candidate(border, limits);
    if (candidate && (!best_border || is_better_circle(*candidate, *best_border))) {
      // The border is copied only for a new leader, not for each candidate.
      candidate->points = border;
      best_border = std::move(candidate);
    }
  }
  std::optional<CircleCandidate> best_sampled = sample_circle_candidates(pool, limits, level);
  if (!best_sampled) return best_border;
  if (!best_border) return best_sampled;
  // The comparison is strict, so on a tie the border circle is returned.
  return is_better_circle(*best_sampled, *best_border) ? best_sampled : best_border;
}

}  // namespace kestrum::domain::auto_measurement
