// Sampling stage of the circle candidate search: 4096 seeded draws of three pool points, each
// circle through them judged on the pool points inside its inlier band. Refuses pools under 20
// points (no candidate).
//
// Every draw is made, and every draw that could replace the best candidate is evaluated exactly
// as defined (hypot, atan2, the angle sort and every sum in their order). The work saved is on
// draws that cannot: three filters, each cheaper than the next, bound the best score a draw
// could reach and drop it only when that bound cannot beat the current best.
//  1. One pass over the pool in structure-of-arrays form (SIMD where the processor has it):
//     squared distances settle which points are certainly in or out of the band, and a lower
//     bound of each certain inlier's |distance − radius| comes from d² − r² without a root.
//  2. For the draws left, the exact inlier set (hypot only near the band's rims) and a tight
//     residual bound from square roots.
//  3. Only then the angles, the coverage, the sort and the exact measures.
// Each lane of a SIMD pass does the same IEEE operations as the scalar test, so the sets are
// the same; the bounds carry margins far above the rounding of any summation order.
#include <algorithm>
#include <cmath>
#include <compare>

#include "domain/auto_measurement/circle_measures.hpp"
#include "domain/auto_measurement/float_order.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestrum::domain::auto_measurement::circle_detail {
namespace {

constexpr int kSampleDraws = 4096;
constexpr std::size_t kMinimumPool = 20;
constexpr std::uint64_t kSamplingSeed = 0xd1b54a32d192ed03ULL;

// The squared distance, the square root and hypot are each within a few units in the last
// place (about 1e-16 relative); these margins are seven orders of magnitude wider.
constexpr double kBandMargin = 1e-9;
constexpr double kSlack = 1e-12;
constexpr double kSumMargin = 1.0 - 1e-9;
// Two directions whose sines differ by more than this have atan2 values many units in the
// last place apart, so they can never sort as equal angles.
constexpr double kSameDirection = 1e-10;
// Padding of the arrays: far outside every circle, and finite when squared.
constexpr double kFarAway = 1e100;
constexpr std::size_t kTallyBlock = 64;

// The pool in structure-of-arrays form, padded to a multiple of four points.
struct PoolArrays {
  std::size_t size = 0;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> first;           // 1 for the first pool point of each position, else 0
  std::vector<std::uint8_t> repeated;  // the position occurs more than once in the pool
  // For the first point of each repeated position, the first points of the other positions
  // close enough to share its direction from a centre while both lie in one inlier band.
  std::vector<std::uint32_t> neighbour_begin;
  std::vector<std::uint32_t> neighbours;
};

// Two inliers of one band whose directions from the centre differ by a sine of at most
// kSameDirection lie at most 2 × 3.5 (the widest band) apart, plus a sliver for the angle.
double sharing_distance_squared(const Limits& limits) {
  const double far = limits.largest_radius + 4.0;
  return 49.0 * (1.0 + 1e-6) + far * far * 1e-19 + 1e-6;
}

PoolArrays pool_arrays(const std::vector<PlanePoint>& pool, const Limits& limits) {
  PoolArrays a;
  a.size = pool.size();
  const std::size_t padded = (pool.size() + 3) / 4 * 4;
  a.x.assign(padded, kFarAway);
  a.y.assign(padded, kFarAway);
  a.first.assign(padded, 0.0);
  a.repeated.assign(padded, 0);
  for (std::size_t i = 0; i < pool.size(); ++i) {
    a.x[i] = pool[i].x;
    a.y[i] = pool[i].y;
  }
  // Positions as dedup_consecutive_points compares them (==): adding 0.0 makes −0 and +0 one
  // key of the total order; NaN positions are never inliers, so how they group does not matter.
  const auto key_less = [&pool](std::uint32_t p, std::uint32_t q) {
    const double px = pool[p].x + 0.0, qx = pool[q].x + 0.0;
    if (std::strong_order(px, qx) != 0) return total_less(px, qx);
    return total_less(pool[p].y + 0.0, pool[q].y + 0.0);
  };
  std::vector<std::uint32_t> order(pool.size());
  for (std::uint32_t p = 0; p < order.size(); ++p) order[p] = p;
  std::stable_sort(order.begin(), order.end(), key_less);
  for (std::size_t q = 0; q < order.size();) {
    std::size_t end = q + 1;
    while (end < order.size() && pool[order[end]] == pool[order[q]]) ++end;
    a.first[order[q]] = 1.0;
    if (end - q > 1) {
      for (std::size_t k = q; k < end; ++k) a.repeated[order[k]] = 1;
    }
    q = end;
  }
  // Neighbours from the strip of positions sorted by x around each repeated one.
  const double reach = sharing_distance_squared(limits);
  const double strip = std::sqrt(reach) * (1.0 + 1e-9);
  std::vector<double> sorted_x(order.size());
  for (std::size_t q = 0; q < order.size(); ++q) sorted_x[q] = pool[order[q]].x + 0.0;
  a.neighbour_begin.assign(pool.size() + 1, 0);
  for (std::size_t p = 0; p < pool.size(); ++p) {
    a.neighbour_begin[p] = static_cast<std::uint32_t>(a.neighbours.size());
    if (!a.repeated[p] || a.first[p] == 0.0 || !std::isfinite(pool[p].x) || !std::isfinite(pool[p].y)) continue;
    const auto lo = std::lower_bound(sorted_x.begin(), sorted_x.end(), pool[p].x - strip, total_less);
    const auto hi = std::upper_bound(sorted_x.begin(), sorted_x.end(), pool[p].x + strip, total_less);
    for (auto it = lo; it != hi; ++it) {
      const std::uint32_t q = order[static_cast<std::size_t>(it - sorted_x.begin())];
      if (a.first[q] == 0.0 || pool[q] == pool[p]) continue;
      const double dx = pool[q].x - pool[p].x;
      const double dy = pool[q].y - pool[p].y;
      if (dx * dx + dy * dy <= reach) a.neighbours.push_back(q);
    }
  }
  a.neighbour_begin[pool.size()] = static_cast<std::uint32_t>(a.neighbours.size());
  return a;
}

struct PoolInlier {
  std::uint32_t index;
  double d2;
};

// One draw's circle with its band, in the squared-distance terms of the first filter.
struct Band {
  double cx, cy, r, band, r2;
  double outside_lo, outside_hi;  // outside these, certainly not an inlier
  double certain_lo, certain_hi;  // inside these, certainly an inlier
  double slack_t, slack_e;
  double inv_outer, inv_inner;  // 1 / (d + r) at its largest, beyond and within the radius
};

Band make_band(const Circle& c) {
  Band b;
  b.cx = c.centre_x;
  b.cy = c.centre_y;
  b.r = c.radius;
  b.band = std::min(std::max(0.035 * b.r, 1.5), 3.5);
  b.r2 = b.r * b.r;
  const double inner = std::max(b.r - b.band, 0.0);
  const double outer = b.r + b.band;
  b.outside_lo = inner * inner * (1.0 - kBandMargin);
  b.outside_hi = outer * outer * (1.0 + kBandMargin);
  b.certain_lo = inner * inner * (1.0 + kBandMargin);
  b.certain_hi = outer * outer * (1.0 - kBandMargin);
  b.slack_t = kSlack * (outer + 1.0) * (outer + 1.0);
  b.slack_e = kSlack * (outer + 1.0);
  // |d − r| = |d² − r²| / (d + r), with d + r below 2r + band outside the radius and below 2r
  // inside it.
  b.inv_outer = (1.0 - kBandMargin) / (2.0 * b.r + b.band);
  b.inv_inner = (1.0 - kBandMargin) / (2.0 * b.r);
  return b;
}

// What the first filter learns of a draw: how many points may be inliers (all that are not
// certainly out) and a lower bound of the sum of squared residuals over the certain inliers,
// each position once.
struct Tally {
  std::size_t near = 0;
  double lower_sum = 0.0;
};

void tally_scalar(const PoolArrays& pool, const Band& b, std::size_t begin, std::size_t end, Tally& t) {
  for (std::size_t p = begin; p < end; ++p) {
    const double dx = pool.x[p] - b.cx;
    const double dy = pool.y[p] - b.cy;
    const double d2 = dx * dx + dy * dy;
    if (d2 >= b.outside_lo && d2 <= b.outside_hi) ++t.near;
    if (d2 >= b.certain_lo && d2 <= b.certain_hi) {
      const double s = d2 - b.r2;
      const double e = std::max(0.0, (std::fabs(s) - b.slack_t) * (s < 0.0 ? b.inv_inner : b.inv_outer) - b.slack_e);
      t.lower_sum += pool.first[p] * (e * e);
    }
  }
}

#if defined(__x86_64__)

void tally_sse2(const PoolArrays& pool, const Band& b, std::size_t begin, std::size_t end, Tally& t) {
  const __m128d cx = _mm_set1_pd(b.cx), cy = _mm_set1_pd(b.cy), r2 = _mm_set1_pd(b.r2);
  const __m128d out_lo = _mm_set1_pd(b.outside_lo), out_hi = _mm_set1_pd(b.outside_hi);
  const __m128d in_lo = _mm_set1_pd(b.certain_lo), in_hi = _mm_set1_pd(b.certain_hi);
  const __m128d slack_t = _mm_set1_pd(b.slack_t), slack_e = _mm_set1_pd(b.slack_e);
  const __m128d inv_outer = _mm_set1_pd(b.inv_outer), inv_inner = _mm_set1_pd(b.inv_inner);
  const __m128d zero = _mm_setzero_pd(), sign = _mm_set1_pd(-0.0);
  __m128i near = _mm_setzero_si128();
  __m128d sum = _mm_setzero_pd();
  for (std::size_t p = begin; p < end; p += 2) {
    const __m128d dx = _mm_sub_pd(_mm_loadu_pd(pool.x.data() + p), cx);
    const __m128d dy = _mm_sub_pd(_mm_loadu_pd(pool.y.data() + p), cy);
    const __m128d d2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
    const __m128d is_near = _mm_and_pd(_mm_cmpge_pd(d2, out_lo), _mm_cmple_pd(d2, out_hi));
    const __m128d certain = _mm_and_pd(_mm_cmpge_pd(d2, in_lo), _mm_cmple_pd(d2, in_hi));
    near = _mm_sub_epi64(near, _mm_castpd_si128(is_near));
    const __m128d s = _mm_sub_pd(d2, r2);
    const __m128d below = _mm_cmplt_pd(s, zero);
    const __m128d inv = _mm_or_pd(_mm_and_pd(below, inv_inner), _mm_andnot_pd(below, inv_outer));
    const __m128d e =
        _mm_max_pd(_mm_sub_pd(_mm_mul_pd(_mm_sub_pd(_mm_andnot_pd(sign, s), slack_t), inv), slack_e), zero);
    const __m128d weighted = _mm_mul_pd(_mm_loadu_pd(pool.first.data() + p), _mm_mul_pd(e, e));
    sum = _mm_add_pd(sum, _mm_and_pd(certain, weighted));
  }
  alignas(16) double sums[2];
  alignas(16) std::int64_t counts[2];
  _mm_store_pd(sums, sum);
  _mm_store_si128(reinterpret_cast<__m128i*>(counts), near);
  t.near += static_cast<std::size_t>(counts[0] + counts[1]);
  t.lower_sum += sums[0] + sums[1];
}

__attribute__((target("avx2"))) void tally_avx2(const PoolArrays& pool, const Band& b, std::size_t begin,
                                                 std::size_t end, Tally& t) {
  const __m256d cx = _mm256_set1_pd(b.cx), cy = _mm256_set1_pd(b.cy), r2 = _mm256_set1_pd(b.r2);
  const __m256d out_lo = _mm256_set1_pd(b.outside_lo), out_hi = _mm256_set1_pd(b.outside_hi);
  const __m256d in_lo = _mm256_set1_pd(b.certain_lo), in_hi = _mm256_set1_pd(b.certain_hi);
  const __m256d slack_t = _mm256_set1_pd(b.slack_t), slack_e = _mm256_set1_pd(b.slack_e);
  const __m256d inv_outer = _mm256_set1_pd(b.inv_outer), inv_inner = _mm256_set1_pd(b.inv_inner);
  const __m256d zero = _mm256_setzero_pd(), sign = _mm256_set1_pd(-0.0);
  __m256i near = _mm256_setzero_si256();
  __m256d sum = _mm256_setzero_pd();
  for (std::size_t p = begin; p < end; p += 4) {
    const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(pool.x.data() + p), cx);
    const __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(pool.y.data() + p), cy);
    const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
    const __m256d is_near = _mm256_and_pd(_mm256_cmp_pd(d2, out_lo, _CMP_GE_OQ), _mm256_cmp_pd(d2, out_hi, _CMP_LE_OQ));
    const __m256d certain = _mm256_and_pd(_mm256_cmp_pd(d2, in_lo, _CMP_GE_OQ), _mm256_cmp_pd(d2, in_hi, _CMP_LE_OQ));
    near = _mm256_sub_epi64(near, _mm256_castpd_si256(is_near));
    const __m256d s = _mm256_sub_pd(d2, r2);
    const __m256d inv = _mm256_blendv_pd(inv_outer, inv_inner, _mm256_cmp_pd(s, zero, _CMP_LT_OQ));
    const __m256d e = _mm256_max_pd(
        _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_andnot_pd(sign, s), slack_t), inv), slack_e), zero);
    const __m256d weighted = _mm256_mul_pd(_mm256_loadu_pd(pool.first.data() + p), _mm256_mul_pd(e, e));
    sum = _mm256_add_pd(sum, _mm256_and_pd(certain, weighted));
  }
  alignas(32) double sums[4];
  alignas(32) std::int64_t counts[4];
  _mm256_store_pd(sums, sum);
  _mm256_store_si256(reinterpret_cast<__m256i*>(counts), near);
  t.near += static_cast<std::size_t>(counts[0] + counts[1] + counts[2] + counts[3]);
  t.lower_sum += sums[0] + sums[1] + sums[2] + sums[3];
}

#endif

// Tallies the pool points [begin, end); both are multiples of four.
void tally(const PoolArrays& pool, const Band& b, std::size_t begin, std::size_t end, SimdLevel level, Tally& t) {
#if defined(__x86_64__)
  if (allows_avx2(level)) return tally_avx2(pool, b, begin, end, t);
  if (allows_sse2(level)) return tally_sse2(pool, b, begin, end, t);
#else
  (void)level;
#endif
  tally_scalar(pool, b, begin, end, t);
}

// The best a draw could still score, from an upper bound of its point count, a lower bound of
// its residual and an upper bound of its coverage, with the circularity term at its largest;
// and whether that could beat the current best. A candidate's grade is never above the grade
// these bounds allow, and its score never above their score.
struct Best {
  double score;
  int grade;
};

bool could_beat(std::size_t count, double residual, double r, double coverage, bool inside, const Best& best) {
  const double score = candidate_score(count, residual, r, coverage, 0.85, inside);
  const double relative = residual / r;
  const int grade = (score >= 0.82 && relative <= 0.04 && coverage >= 0.9 && inside)              ? 2
                    : (score >= 0.5 && relative <= 0.12 && coverage >= kMinimumCoverage) ? 1
                                                                                         : 0;
  return grade > best.grade || (grade == best.grade && std::strong_order(score, best.score) > 0);
}


// Whether the angle sort keeps the copies of every repeated position together, so that
// dropping repeats leaves each position once: only another inlier with exactly the same atan2
// could come between them, and such an inlier is one of the position's neighbours.
// `stamp[q] == current` marks the inliers of this draw.
bool repeats_stay_together(const PoolArrays& pool, const std::vector<PoolInlier>& inliers,
                           const std::vector<std::uint32_t>& stamp, std::uint32_t current, const Band& b) {
  constexpr double kSameDirectionSquared = kSameDirection * kSameDirection;
  for (const PoolInlier& a : inliers) {
    if (!pool.repeated[a.index] || pool.first[a.index] == 0.0) continue;
    const double ax = pool.x[a.index] - b.cx;
    const double ay = pool.y[a.index] - b.cy;
    const double limit = kSameDirectionSquared * a.d2;
    for (std::uint32_t k = pool.neighbour_begin[a.index]; k < pool.neighbour_begin[a.index + 1]; ++k) {
      const std::uint32_t q = pool.neighbours[k];
      if (stamp[q] != current) continue;
      const double qx = pool.x[q] - b.cx;
      const double qy = pool.y[q] - b.cy;
      const double cross = ax * qy - ay * qx;
      if (ax * qx + ay * qy > 0.0 && cross * cross <= limit * (qx * qx + qy * qy)) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<CircleCandidate> sample_circle_candidates(const std::vector<PlanePoint>& pool, const Limits& limits,
                                                        SimdLevel level) {
  const std::size_t n = pool.size();
  if (n < kMinimumPool) return std::nullopt;
  const PoolArrays arrays = pool_arrays(pool, limits);
  std::vector<std::uint32_t> stamp(n, 0);

  struct Inlier {
    std::int64_t angle_key;
    std::uint32_t index;  // pool position: the stable tie-break of the angle sort
  };
  std::vector<PoolInlier> inliers;
  inliers.reserve(n);
  std::vector<Inlier> by_angle;
  by_angle.reserve(n);
  std::vector<double> angles;
  angles.reserve(n);
  std::vector<PlanePoint> ordered;
  ordered.reserve(n);

  std::optional<CircleCandidate> best;
  Best best_rank{0.0, -1};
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
    const Band b = make_band(circle);
    const bool inside = lies_inside(b.cx, b.cy, r, limits);

    if (best) {
      // The pool in blocks: whatever the rest holds, at most n points are inliers, so a draw
      // whose first blocks already rule it out ends early.
      Tally t;
      bool ruled_out = false;
      for (std::size_t begin = 0; begin < arrays.x.size() && !ruled_out; begin += kTallyBlock) {
        tally(arrays, b, begin, std::min(begin + kTallyBlock, arrays.x.size()), level, t);
        ruled_out = !could_beat(n, std::sqrt(t.lower_sum * kSumMargin / static_cast<double>(n)), r, 1.0, inside,
                                best_rank);
      }
      if (ruled_out || t.near < kMinimumInliers) continue;
      const double residual = std::sqrt(t.lower_sum * kSumMargin / static_cast<double>(t.near));
      if (!could_beat(t.near, residual, r, 1.0, inside, best_rank)) continue;
    }

    inliers.clear();
    const auto current = static_cast<std::uint32_t>(draw + 1);
    for (std::size_t p = 0; p < n; ++p) {
      const double dx = arrays.x[p] - b.cx;
      const double dy = arrays.y[p] - b.cy;
      const double d2 = dx * dx + dy * dy;
      if (d2 < b.outside_lo || d2 > b.outside_hi) continue;
      if ((d2 >= b.certain_lo && d2 <= b.certain_hi) || std::fabs(std::hypot(dx, dy) - r) <= b.band) {
        inliers.push_back({static_cast<std::uint32_t>(p), d2});
        stamp[p] = current;
      }
    }
    const std::size_t count = inliers.size();
    if (count < kMinimumInliers) continue;

    // Each position once, with a tight residual bound from square roots. The number left after
    // dropping repeats is `positions` when the repeats stay together, and at most `count`.
    std::size_t positions = 0;
    double tight_sum = 0.0;
    for (const PoolInlier& inlier : inliers) {
      if (arrays.first[inlier.index] == 0.0) continue;
      ++positions;
      const double e = std::max(0.0, std::fabs(std::sqrt(inlier.d2) - r) - b.slack_e);
      tight_sum += e * e;
    }
    const auto residual_bound = [&](std::size_t points) {
      return std::sqrt(tight_sum * kSumMargin / static_cast<double>(points));
    };
    const double residual_floor = residual_bound(count);
    if (best && !could_beat(count, residual_floor, r, 1.0, inside, best_rank)) continue;
    if ((positions < kMinimumInliers || (best && !could_beat(positions, residual_bound(positions), r, 1.0, inside,
                                                             best_rank))) &&
        repeats_stay_together(arrays, inliers, stamp, current, b)) {
      continue;
    }

    angles.clear();
    by_angle.clear();
    for (const PoolInlier& inlier : inliers) {
      const double angle = std::atan2(arrays.y[inlier.index] - b.cy, arrays.x[inlier.index] - b.cx);
      angles.push_back(angle);
      by_angle.push_back({total_order_key(angle), inlier.index});
    }
    // Dropping repeated positions keeps the set of sectors, so the coverage is known here.
    const double coverage = coverage_of_angles(angles);
    if (coverage < kMinimumCoverage) continue;
    if (best && !could_beat(count, residual_floor, r, coverage, inside, best_rank)) continue;

    std::sort(by_angle.begin(), by_angle.end(), [](const Inlier& a, const Inlier& c) {
      return a.angle_key != c.angle_key ? a.angle_key < c.angle_key : a.index < c.index;
    });
    ordered.clear();
    for (const Inlier& inlier : by_angle) {
      const PlanePoint& point = pool[inlier.index];
      if (!ordered.empty() && ordered.back() == point) continue;
      ordered.push_back(point);
    }
    if (ordered.size() < kMinimumInliers) continue;

    CircleCandidate candidate;
    candidate.centre_x = b.cx;
    candidate.centre_y = b.cy;
    candidate.radius = r;
    candidate.residual = residual_of(ordered, b.cx, b.cy, r);
    candidate.coverage = coverage;
    candidate.circularity = polygon_circularity(ordered);
    candidate.inside = inside;
    candidate.sampled = true;
    candidate.score = candidate_score(ordered.size(), candidate.residual, r, coverage, candidate.circularity, inside);
    if (!best || is_better_circle(candidate, *best)) {
      candidate.points = ordered;
      best_rank = {candidate.score, grade_circle_quality(candidate)};
      best = std::move(candidate);
    }
  }
  return best;
}

}  // namespace kestrum::domain::auto_measurement::circle_detail
