// Window sums are exact integers (slid across rows and columns, which gives the same values as
// recomputing them); the correlation of each candidate is summed in 64-bit floats pixel by
// pixel in row-major order. Adjacent candidates are correlated side by side in SIMD lanes, each
// in its own accumulator, so every score is bit-identical to a one-candidate loop.
#include "domain/reference_inspection/match_template_pyramid.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "domain/reference_inspection/plan_template_pyramid.hpp"
#include "domain/reference_inspection/rival_match_score.hpp"
#include "domain/simd/cpu_features.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestrum::domain {
namespace {

// Locates a template from the reference plane in the current plane by normalised correlation,
// working from the coarsest pyramid level down to level 0. At each level the template statistics
// and window statistics come first, then the correlations, and only then the scores, which read
// all three. The best position of a level, doubled, becomes the centre of a small window at the
// next finer one. The coarsest level also supplies the margin over the best rival. One row-major
// candidate vector per level carries the data between these steps.
std::int64_t floor_div(std::int64_t value, std::uint32_t divisor) {
  const std::int64_t d = divisor;
  std::int64_t q = value / d;
  // Integer division truncates toward zero, so negative values with a remainder need one step
  // down: -5 / 4 gives -1, corrected to -2.
  if (value % d != 0 && value < 0) {
    --q;
  }
  return q;
}

// Addition overflows only when both operands have the same sign, so the sign of b alone tells
// which limit to return. Search bounds built from extreme centres therefore stay ordered instead
// of wrapping round.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

std::int64_t saturating_double(std::int64_t v) { return saturating_add(v, v); }

// sum_squares is the sum of squared deviations, not divided by the pixel count.
// Candidate::sum_squares uses the same form, which lets candidate_score combine the two without
// scaling.
struct TemplateStatistics {
  double mean = 0.0;
  double sum_squares = 0.0;  // S_tt
  bool flat = false;
  std::vector<double> deviations;  // t − mean_t, row-major; empty when flat
};

// Takes two passes because the deviations need the finished mean. The rectangle t is in the
// level's own pixels and must lie inside it, as the row pointers are not checked.
TemplateStatistics template_statistics(const PyramidLevel& level, const model::Roi& t) {
  std::uint64_t sum = 0;
  std::uint64_t squares = 0;
  for (std::uint32_t r = 0; r < t.height; ++r) {
    const std::uint8_t* row = level.pixels.data() + (std::size_t{t.y} + r) * level.width + t.x;
    for (std::uint32_t i = 0; i < t.width; ++i) {
      sum += row[i];
      squares += std::uint64_t{row[i]} * row[i];
    }
  }
  const double n = static_cast<double>(std::uint64_t{t.width} * t.height);
  TemplateStatistics stats;
  stats.mean = static_cast<double>(sum) / n;
  // Uses Σv² − n·mean², so pixels 10 and 14 give 296 − 288 = 8. Rounding could push the result
  // just below zero, hence the floor.
  stats.sum_squares = std::max(static_cast<double>(squares) - stats.mean * n * stats.mean, 0.0);
  stats.flat = stats.sum_squares <= kFlatnessGuard;
  if (!stats.flat) {
    stats.deviations.reserve(std::size_t{t.width} * t.height);
    for (std::uint32_t r = 0; r < t.height; ++r) {
      const std::uint8_t* row = level.pixels.data() + (std::size_t{t.y} + r) * level.width + t.x;
      for (std::uint32_t i = 0; i < t.width; ++i) {
        stats.deviations.push_back(static_cast<double>(row[i]) - stats.mean);
      }
    }
  }
  return stats;
}

// x and y are the window's top-left corner in pixels of the level being searched, not of the full
// plane. correlation stays 0 when the template is flat, because correlate_all is then skipped.
struct Candidate {
  std::int64_t x = 0;
  std::int64_t y = 0;
  double mean = 0.0;
  double sum_squares = 0.0;  // S_cc
  double correlation = 0.0;  // Σ (c − mean_c)(t − mean_t), when needed
};

// Mean and S_cc of every candidate window, rows from the top and left to right.
std::vector<Candidate> window_statistics(const PyramidLevel& level, std::uint32_t tw, std::uint32_t th,
                                         std::int64_t x_lo, std::int64_t x_hi, std::int64_t y_lo, std::int64_t y_hi) {
  // Covers every column that some window touches: x_lo = 2, x_hi = 4 and tw = 3 need the 5 columns
  // 2 to 6. Index 0 stands for column x_lo.
  const std::size_t columns = static_cast<std::size_t>(x_hi - x_lo) + tw;
  std::vector<std::uint64_t> column_sum(columns, 0);
  std::vector<std::uint64_t> column_squares(columns, 0);
  const std::uint8_t* base = level.pixels.data() + x_lo;
  const std::size_t stride = level.width;
  // Removing a row is exact, because the sums are integers and only rows added before are taken
  // out.
  auto add_row = [&](std::int64_t y, bool remove) {
    const std::uint8_t* row = base + static_cast<std::size_t>(y) * stride;
    for (std::size_t i = 0; i < columns; ++i) {
      const std::uint64_t v = row[i];
      if (remove) {
        column_sum[i] -= v;
        column_squares[i] -= v * v;
      } else {
        column_sum[i] += v;
        column_squares[i] += v * v;
      }
    }
  };
  for (std::int64_t r = 0; r < th; ++r) {
    add_row(y_lo + r, false);
  }
  const double n = static_cast<double>(std::uint64_t{tw} * th);
  std::vector<Candidate> candidates;
  candidates.reserve(static_cast<std::size_t>((x_hi - x_lo + 1) * (y_hi - y_lo + 1)));
  for (std::int64_t y = y_lo; y <= y_hi; ++y) {
    // Moving down one row drops the row above the window and takes in the new bottom one, so a
    // step costs two rows instead of th.
    if (y > y_lo) {
      add_row(y - 1, true);
      add_row(y + th - 1, false);
    }
    std::uint64_t sum = 0;
    std::uint64_t squares = 0;
    for (std::uint32_t i = 0; i < tw; ++i) {
      sum += column_sum[i];
      squares += column_squares[i];
    }
    // The exit sits in the middle of the body because sliding on from x_hi would read column_sum
    // one past its end.
    for (std::int64_t x = x_lo;; ++x) {
      Candidate c;
      c.x = x;
      c.y = y;
      c.mean = static_cast<double>(sum) / n;
      c.sum_squares = std::max(static_cast<double>(squares) - c.mean * n * c.mean, 0.0);
      candidates.push_back(c);
      if (x == x_hi) {
        break;
      }
      const auto out = static_cast<std::size_t>(x - x_lo);
      // The difference may wrap below zero, but unsigned arithmetic still lands on the right sum:
      // 30 + (5 − 9) gives 26.
      sum += column_sum[out + tw] - column_sum[out];
      squares += column_squares[out + tw] - column_squares[out];
    }
  }
  return candidates;
}

// ---- Correlation ---------------------------------------------------------------------------
//
// Windows are correlated in groups of four horizontally adjacent candidates, two groups at a
// time, one accumulator per candidate. Every lane performs exactly the operations of the
// one-window loop, acc = acc + (c − mean_c) × (t − mean_t) in row-major order, so the SIMD
// paths give the same bits as the scalar one.

struct GroupPair {
  // Each pointer addresses the top-left pixel of the window in the matching lanes entry; the other
  // three windows start 1, 2 and 3 pixels to its right.
  const std::uint8_t* rows[2];
  Candidate* lanes[2];  // the first of four adjacent candidates
};

// Reads tw + 3 columns per row, which is in range only because all four candidates are valid
// windows. Both groups are handled in turn, with results written straight into the candidates.
void correlate_pair_scalar(const GroupPair& g, std::size_t stride, std::uint32_t tw, std::uint32_t th,
                           const double* deviations) {
  for (int group = 0; group < 2; ++group) {
    Candidate* c = g.lanes[group];
    double acc[4] = {};
    const double means[4] = {c[0].mean, c[1].mean, c[2].mean, c[3].mean};
    const std::uint8_t* row = g.rows[group];
    for (std::uint32_t r = 0; r < th; ++r, row += stride) {
      const double* d = deviations + std::size_t{r} * tw;
      for (std::uint32_t i = 0; i < tw; ++i) {
        for (int k = 0; k < 4; ++k) {
          acc[k] = acc[k] + (static_cast<double>(row[i + k]) - means[k]) * d[i];
        }
      }
    }
    for (int k = 0; k < 4; ++k) {
      c[k].correlation = acc[k];
    }
  }
}

#if defined(__x86_64__)

// memcpy permits an unaligned address. The four bytes at column i end at i + 3, at most the last
// column of the group's fourth window, so the load does not run past the pixels the group covers.
inline std::int32_t load4(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The target attribute allows AVX2 in this function alone, so it may be called only after the CPU
// check in pair_kernel. Multiply and add are kept as separate steps, since a fused operation would
// round once instead of twice and could change the bits of a score.
__attribute__((target("avx2"))) void correlate_pair_avx2(const GroupPair& g, std::size_t stride, std::uint32_t tw,
                                                         std::uint32_t th, const double* deviations) {
  Candidate* a = g.lanes[0];
  Candidate* b = g.lanes[1];
  const __m256d mean_a = _mm256_setr_pd(a[0].mean, a[1].mean, a[2].mean, a[3].mean);
  const __m256d mean_b = _mm256_setr_pd(b[0].mean, b[1].mean, b[2].mean, b[3].mean);
  __m256d acc_a = _mm256_setzero_pd();
  __m256d acc_b = _mm256_setzero_pd();
  const std::uint8_t* row_a = g.rows[0];
  const std::uint8_t* row_b = g.rows[1];
  for (std::uint32_t r = 0; r < th; ++r, row_a += stride, row_b += stride) {
    const double* d = deviations + std::size_t{r} * tw;
    for (std::uint32_t i = 0; i < tw; ++i) {
      const __m256d di = _mm256_broadcast_sd(d + i);
      // Four neighbouring pixels widen from bytes to integers to doubles without rounding, one for
      // each of the four candidates.
      const __m256d ca = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(load4(row_a + i))));
      const __m256d cb = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(load4(row_b + i))));
      acc_a = _mm256_add_pd(acc_a, _mm256_mul_pd(_mm256_sub_pd(ca, mean_a), di));
      acc_b = _mm256_add_pd(acc_b, _mm256_mul_pd(_mm256_sub_pd(cb, mean_b), di));
    }
  }
  // The aligned store requires an address that is a multiple of 32.
  alignas(32) double out[8];
  _mm256_store_pd(out, acc_a);
  _mm256_store_pd(out + 4, acc_b);
  for (int k = 0; k < 4; ++k) {
    a[k].correlation = out[k];
    b[k].correlation = out[4 + k];
  }
}

// Two doubles per register: pixels 0, 1 and 2, 3 of each group.
void correlate_pair_sse2(const GroupPair& g, std::size_t stride, std::uint32_t tw, std::uint32_t th,
                         const double* deviations) {
  Candidate* a = g.lanes[0];
  Candidate* b = g.lanes[1];
  const __m128d mean_a0 = _mm_setr_pd(a[0].mean, a[1].mean), mean_a1 = _mm_setr_pd(a[2].mean, a[3].mean);
  const __m128d mean_b0 = _mm_setr_pd(b[0].mean, b[1].mean), mean_b1 = _mm_setr_pd(b[2].mean, b[3].mean);
  __m128d acc_a0 = _mm_setzero_pd(), acc_a1 = _mm_setzero_pd();
  __m128d acc_b0 = _mm_setzero_pd(), acc_b1 = _mm_setzero_pd();
  const __m128i zero = _mm_setzero_si128();
  const std::uint8_t* row_a = g.rows[0];
  const std::uint8_t* row_b = g.rows[1];
  for (std::uint32_t r = 0; r < th; ++r, row_a += stride, row_b += stride) {
    const double* d = deviations + std::size_t{r} * tw;
    for (std::uint32_t i = 0; i < tw; ++i) {
      const __m128d di = _mm_set1_pd(d[i]);
      // Interleaving with zero twice widens the bytes to 16 and then 32 bits, because the direct
      // widening instruction needs more than SSE2.
      const __m128i wa = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(load4(row_a + i)), zero), zero);
      const __m128i wb = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(load4(row_b + i)), zero), zero);
      // The conversion takes only the two low integers, so the shuffle first moves the upper two
      // down for the second register.
      const __m128d ca0 = _mm_cvtepi32_pd(wa), ca1 = _mm_cvtepi32_pd(_mm_shuffle_epi32(wa, 0x0E));
      const __m128d cb0 = _mm_cvtepi32_pd(wb), cb1 = _mm_cvtepi32_pd(_mm_shuffle_epi32(wb, 0x0E));
      acc_a0 = _mm_add_pd(acc_a0, _mm_mul_pd(_mm_sub_pd(ca0, mean_a0), di));
      acc_a1 = _mm_add_pd(acc_a1, _mm_mul_pd(_mm_sub_pd(ca1, mean_a1), di));
      acc_b0 = _mm_add_pd(acc_b0, _mm_mul_pd(_mm_sub_pd(cb0, mean_b0), di));
      acc_b1 = _mm_add_pd(acc_b1, _mm_mul_pd(_mm_sub_pd(cb1, mean_b1), di));
    }
  }
  double out[8];
  _mm_storeu_pd(out, acc_a0);
  _mm_storeu_pd(out + 2, acc_a1);
  _mm_storeu_pd(out + 4, acc_b0);
  _mm_storeu_pd(out + 6, acc_b1);
  for (int k = 0; k < 4; ++k) {
    a[k].correlation = out[k];
    b[k].correlation = out[4 + k];
  }
}

#endif

using PairKernel = void (*)(const GroupPair&, std::size_t, std::uint32_t, std::uint32_t, const double*);

// SSE2 belongs to every x86-64 CPU and needs no check. A request for best falls back to it without
// AVX2, and other platforms get the scalar loop whatever was asked for.
PairKernel pair_kernel(CorrelationKernel kernel) {
#if defined(__x86_64__)
  if (kernel == CorrelationKernel::best && cpu_has_avx2()) {
    return correlate_pair_avx2;
  }
  if (kernel != CorrelationKernel::scalar) {
    return correlate_pair_sse2;
  }
#else
  (void)kernel;
#endif
  return correlate_pair_scalar;
}

// A window on its own, for rows of fewer than four candidates.
void correlate_one(const PyramidLevel& level, std::uint32_t tw, std::uint32_t th, const double* deviations,
                   Candidate& c) {
  const std::size_t stride = level.width;
  const std::uint8_t* row = level.pixels.data() + static_cast<std::size_t>(c.y) * stride + static_cast<std::size_t>(c.x);
  double acc = 0.0;
  for (std::uint32_t r = 0; r < th; ++r, row += stride) {
    const double* d = deviations + std::size_t{r} * tw;
    for (std::uint32_t i = 0; i < tw; ++i) {
      acc = acc + (static_cast<double>(row[i]) - c.mean) * d[i];
    }
  }
  c.correlation = acc;
}

// Candidates come row by row; each row of at least four is covered by groups of four, the last
// group overlapping its neighbour (recomputing a window gives the same value).
void correlate_all(const PyramidLevel& level, std::uint32_t tw, std::uint32_t th, const TemplateStatistics& t,
                   std::vector<Candidate>& candidates, CorrelationKernel kernel) {
  const std::size_t stride = level.width;
  // Holds pointers into candidates, so that vector must not grow or shrink until the kernels have
  // run.
  std::vector<Candidate*> groups;
  for (std::size_t start = 0; start < candidates.size();) {
    std::size_t end = start;
    // A row ends where y changes, which relies on the row-major order that window_statistics
    // produces.
    while (end < candidates.size() && candidates[end].y == candidates[start].y) {
      ++end;
    }
    const std::size_t count = end - start;
    if (count < 4) {
      for (std::size_t i = start; i < end; ++i) {
        correlate_one(level, tw, th, t.deviations.data(), candidates[i]);
      }
    } else {
      for (std::size_t i = start; i < end; i += 4) {
        // The start is pulled back so that the last group ends with the row: 10 candidates give
        // groups at 0, 4 and 6.
        groups.push_back(&candidates[std::min(i, end - 4)]);
      }
    }
    start = end;
  }
  const PairKernel correlate_pair = pair_kernel(kernel);
  auto row_of = [&](const Candidate* c) {
    return level.pixels.data() + static_cast<std::size_t>(c->y) * stride + static_cast<std::size_t>(c->x);
  };
  for (std::size_t i = 0; i < groups.size(); i += 2) {
    Candidate* first = groups[i];
    // With an odd number of groups the last one is paired with itself; the kernel then writes the
    // same values twice.
    Candidate* second = i + 1 < groups.size() ? groups[i + 1] : groups[i];
    correlate_pair({{row_of(first), row_of(second)}, {first, second}}, stride, tw, th, t.deviations.data());
  }
}

// With both sides flat there is no pattern to correlate, so brightness decides: means of 100 and
// 151 score 1 − 51 / 255 = 0.8. If only one side is flat the score is 0.
double candidate_score(const TemplateStatistics& t, const Candidate& c) {
  if (t.flat) {
    if (c.sum_squares <= kFlatnessGuard) {
      return std::clamp(1.0 - std::fabs(t.mean - c.mean) / 255.0, -1.0, 1.0);
    }
    return 0.0;
  }
  if (c.sum_squares <= kFlatnessGuard) {
    return 0.0;
  }
  // Rounding can carry the quotient slightly beyond ±1, so it is clamped.
  return std::clamp(c.correlation / std::sqrt(c.sum_squares * t.sum_squares), -1.0, 1.0);
}

// A 64-bit square overflows once a distance passes about 3 billion, and the centre may be any
// 64-bit value, so the arithmetic is done in 128 bits.
__int128 squared_distance(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy) {
  const __int128 dx = static_cast<__int128>(x) - cx;
  const __int128 dy = static_cast<__int128>(y) - cy;
  return dx * dx + dy * dy;
}

__int128 absolute(__int128 v) { return v < 0 ? -v : v; }

}  // namespace

// Has three outcomes: an error when the plan or the scaled template is refused, an empty optional
// when no window position is left, and otherwise a match. The centre is given in full-plane
// pixels, while best_x and best_y are in pixels of the level handled last.
TemplateSearchResult match_template_pyramid(PlanePyramid& reference, PlanePyramid& current,
                                            const model::Roi& templ, std::int64_t centre_x, std::int64_t centre_y,
                                            std::uint32_t radius, CorrelationKernel kernel) {
  const PyramidLevel& full = reference.level(0);
  auto plan = plan_template_pyramid(full.width, full.height, templ, radius);
  if (!plan) {
    return std::unexpected(plan.error());
  }
  const std::size_t coarsest = plan->levels.size() - 1;
  std::int64_t best_x = 0;
  std::int64_t best_y = 0;
  double best_score = 0.0;
  std::optional<double> margin;
  // Testing before the decrement lets an unsigned index reach 0 and stop: with coarsest = 2 the
  // levels run 2, 1, 0.
  for (std::size_t index = coarsest + 1; index-- > 0;) {
    const PyramidPlanLevel& planned = plan->levels[index];
    const PyramidLevel& ref_level = reference.level(index);
    const PyramidLevel& cur_level = current.level(index);
    const std::uint32_t s = planned.scale;
    const auto t = template_at_scale(templ, s, ref_level.width, ref_level.height);
    if (!t) {
      return std::unexpected(alignment_template_invalid());
    }
    if (cur_level.width < t->width || cur_level.height < t->height) {
      return std::optional<TemplateMatch>{};
    }
    const std::int64_t level_cx = floor_div(centre_x, s);
    const std::int64_t level_cy = floor_div(centre_y, s);
    const std::int64_t r = planned.radius;
    std::int64_t x_lo = std::max<std::int64_t>(saturating_add(level_cx, -r), 0);
    // The last valid left edge is level width minus template width: 100 and 20 give 80. The search
    // radius may narrow this further.
    std::int64_t x_hi = std::min<std::int64_t>(std::int64_t{cur_level.width} - t->width, saturating_add(level_cx, r));
    std::int64_t y_lo = std::max<std::int64_t>(saturating_add(level_cy, -r), 0);
    std::int64_t y_hi = std::min<std::int64_t>(std::int64_t{cur_level.height} - t->height, saturating_add(level_cy, r));
    // best_x and best_y still hold the coarser level's result here. A best of 10 there allows 17
    // to 23 here, cut to the range already set by radius and frame, so refinement cannot leave the
    // search area.
    if (index < coarsest) {
      x_lo = std::max(x_lo, saturating_add(saturating_double(best_x), -3));
      x_hi = std::min(x_hi, saturating_add(saturating_double(best_x), 3));
      y_lo = std::max(y_lo, saturating_add(saturating_double(best_y), -3));
      y_hi = std::min(y_hi, saturating_add(saturating_double(best_y), 3));
    }
    // Empty ranges must stop here, since window_statistics assumes at least one position in both
    // directions.
    if (x_lo > x_hi || y_lo > y_hi) {
      return std::optional<TemplateMatch>{};
    }

    const TemplateStatistics stats = template_statistics(ref_level, *t);
    std::vector<Candidate> candidates = window_statistics(cur_level, t->width, t->height, x_lo, x_hi, y_lo, y_hi);
    // A flat template has no deviations stored, so the kernels would have nothing to read.
    if (!stats.flat) {
      correlate_all(cur_level, t->width, t->height, stats, candidates, kernel);
    }

    // Rivals are collected only at the coarsest level, because the finer ones score just a few
    // positions around the best and would miss a distant lookalike.
    const bool record = index == coarsest;
    std::vector<ScoredPosition> scored;
    if (record) {
      scored.reserve(candidates.size());
    }
    std::size_t best = 0;
    double level_best = 0.0;
    __int128 best_distance = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const Candidate& c = candidates[i];
      const double score = candidate_score(stats, c);
      if (record) {
        scored.push_back({c.x, c.y, score});
      }
      const __int128 distance = squared_distance(c.x, c.y, level_cx, level_cy);
      // The first candidate seeds the search. Scores within the tolerance count as equal and the
      // one nearer the centre wins; at equal distance the earlier in row order stays. A win by
      // distance also lowers level_best if its score is slightly smaller.
      if (i == 0 || score - level_best > kScoreTieTolerance ||
          (std::fabs(score - level_best) <= kScoreTieTolerance && distance < best_distance)) {
        best = i;
        level_best = score;
        best_distance = distance;
      }
    }
    best_x = candidates[best].x;
    best_y = candidates[best].y;
    best_score = level_best;
    if (record) {
      // A quarter of the template's shorter side, 10 pixels for 40 × 64, is brought to this
      // level's scale and kept from falling below the minimum. It is the separation passed on for
      // judging rivals.
      const std::uint32_t quarter = std::min(templ.width, templ.height) / 4;
      const std::uint32_t separation = std::max(ceil_div(quarter, s), kSmallestRivalDistance);
      // Without a rival the margin stays empty, which differs from a margin of 0, where a rival
      // scores as high as the best.
      if (const auto rival = rival_match_score(scored, best_x, best_y, separation)) {
        margin = best_score - *rival;
      }
    }
  }
  TemplateMatch match;
  match.best_x = best_x;
  match.best_y = best_y;
  match.score = best_score;
  match.margin = margin;
  // The loop ended at level 0, so the position compares directly with the centre. For centre 100
  // and radius 20, only 80 and 120 count as the limit; a position stopped earlier by the frame
  // edge does not.
  match.at_search_limit = absolute(static_cast<__int128>(best_x) - centre_x) == radius ||
                          absolute(static_cast<__int128>(best_y) - centre_y) == radius;
  return std::optional<TemplateMatch>{match};
}

TemplateSearchResult match_template_pyramid(std::span<const std::uint8_t> reference,
                                            std::span<const std::uint8_t> current, std::uint32_t width,
                                            std::uint32_t height, const model::Roi& templ, std::int64_t centre_x,
                                            std::int64_t centre_y, std::uint32_t radius) {
  // Both planes must share one width and height here. The pyramids last only for this call, so
  // repeated searches on the same planes should use the other overload.
  PlanePyramid reference_pyramid(reference, width, height);
  PlanePyramid current_pyramid(current, width, height);
  return match_template_pyramid(reference_pyramid, current_pyramid, templ, centre_x, centre_y, radius);
}

}  // namespace kestrum::domain
