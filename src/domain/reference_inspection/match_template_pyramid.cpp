// Window sums are exact integers (slid across rows and columns, which gives the same values as
// recomputing them); the correlation of each candidate is summed in 64-bit floats pixel by
// pixel in row-major order. Eight candidates are correlated side by side, each in its own
// accumulator, so every score is bit-identical to a one-candidate loop.
#include "domain/reference_inspection/match_template_pyramid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "domain/reference_inspection/plan_template_pyramid.hpp"
#include "domain/reference_inspection/rival_match_score.hpp"

namespace kestrum::domain {
namespace {

std::int64_t floor_div(std::int64_t value, std::uint32_t divisor) {
  const std::int64_t d = divisor;
  std::int64_t q = value / d;
  if (value % d != 0 && value < 0) {
    --q;
  }
  return q;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

std::int64_t saturating_double(std::int64_t v) { return saturating_add(v, v); }

struct TemplateStatistics {
  double mean = 0.0;
  double sum_squares = 0.0;  // S_tt
  bool flat = false;
  std::vector<double> deviations;  // t − mean_t, row-major; empty when flat
};

TemplateStatistics template_statistics(const PyramidLevel& level, const LevelTemplate& t) {
  std::uint64_t sum = 0;
  std::uint64_t squares = 0;
  for (std::uint32_t r = 0; r < t.height; ++r) {
    const std::uint8_t* row = level.pixels.data() + (std::size_t{t.top} + r) * level.width + t.left;
    for (std::uint32_t i = 0; i < t.width; ++i) {
      sum += row[i];
      squares += std::uint64_t{row[i]} * row[i];
    }
  }
  const double n = static_cast<double>(std::uint64_t{t.width} * t.height);
  TemplateStatistics stats;
  stats.mean = static_cast<double>(sum) / n;
  stats.sum_squares = std::max(static_cast<double>(squares) - stats.mean * n * stats.mean, 0.0);
  stats.flat = stats.sum_squares <= kFlatnessGuard;
  if (!stats.flat) {
    stats.deviations.reserve(std::size_t{t.width} * t.height);
    for (std::uint32_t r = 0; r < t.height; ++r) {
      const std::uint8_t* row = level.pixels.data() + (std::size_t{t.top} + r) * level.width + t.left;
      for (std::uint32_t i = 0; i < t.width; ++i) {
        stats.deviations.push_back(static_cast<double>(row[i]) - stats.mean);
      }
    }
  }
  return stats;
}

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
  const std::size_t columns = static_cast<std::size_t>(x_hi - x_lo) + tw;
  std::vector<std::uint64_t> column_sum(columns, 0);
  std::vector<std::uint64_t> column_squares(columns, 0);
  const std::uint8_t* base = level.pixels.data() + x_lo;
  const std::size_t stride = level.width;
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
      sum += column_sum[out + tw] - column_sum[out];
      squares += column_squares[out + tw] - column_squares[out];
    }
  }
  return candidates;
}

constexpr std::size_t kLanes = 8;

// Correlations of eight windows at once; lane k follows exactly the one-window order.
void correlate_lanes(const PyramidLevel& level, std::uint32_t tw, std::uint32_t th, const double* deviations,
                     Candidate* const* lanes) {
  const std::size_t stride = level.width;
  const std::uint8_t* rows[kLanes];
  double means[kLanes];
  double acc[kLanes] = {};
  for (std::size_t k = 0; k < kLanes; ++k) {
    rows[k] = level.pixels.data() + static_cast<std::size_t>(lanes[k]->y) * stride + static_cast<std::size_t>(lanes[k]->x);
    means[k] = lanes[k]->mean;
  }
  for (std::uint32_t r = 0; r < th; ++r) {
    const double* d = deviations + std::size_t{r} * tw;
    for (std::uint32_t i = 0; i < tw; ++i) {
      const double di = d[i];
      for (std::size_t k = 0; k < kLanes; ++k) {
        acc[k] = acc[k] + (static_cast<double>(rows[k][i]) - means[k]) * di;
      }
    }
    for (std::size_t k = 0; k < kLanes; ++k) {
      rows[k] += stride;
    }
  }
  for (std::size_t k = 0; k < kLanes; ++k) {
    lanes[k]->correlation = acc[k];
  }
}

void correlate_all(const PyramidLevel& level, std::uint32_t tw, std::uint32_t th, const TemplateStatistics& t,
                   std::vector<Candidate>& candidates) {
  std::vector<Candidate*> pending;
  for (Candidate& c : candidates) {
    if (c.sum_squares > kFlatnessGuard) {
      pending.push_back(&c);
    }
  }
  if (pending.empty()) {
    return;
  }
  // The last batch is filled up with repeats of its last window; recomputing it is harmless.
  while (pending.size() % kLanes != 0) {
    pending.push_back(pending.back());
  }
  for (std::size_t i = 0; i < pending.size(); i += kLanes) {
    correlate_lanes(level, tw, th, t.deviations.data(), pending.data() + i);
  }
}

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
  return std::clamp(c.correlation / std::sqrt(c.sum_squares * t.sum_squares), -1.0, 1.0);
}

__int128 squared_distance(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy) {
  const __int128 dx = static_cast<__int128>(x) - cx;
  const __int128 dy = static_cast<__int128>(y) - cy;
  return dx * dx + dy * dy;
}

__int128 absolute(__int128 v) { return v < 0 ? -v : v; }

}  // namespace

TemplateSearchResult match_template_pyramid(PlanePyramid& reference, PlanePyramid& current,
                                            const model::Roi& templ, std::int64_t centre_x, std::int64_t centre_y,
                                            std::uint32_t radius) {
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
    std::int64_t x_hi = std::min<std::int64_t>(std::int64_t{cur_level.width} - t->width, saturating_add(level_cx, r));
    std::int64_t y_lo = std::max<std::int64_t>(saturating_add(level_cy, -r), 0);
    std::int64_t y_hi = std::min<std::int64_t>(std::int64_t{cur_level.height} - t->height, saturating_add(level_cy, r));
    if (index < coarsest) {
      x_lo = std::max(x_lo, saturating_add(saturating_double(best_x), -3));
      x_hi = std::min(x_hi, saturating_add(saturating_double(best_x), 3));
      y_lo = std::max(y_lo, saturating_add(saturating_double(best_y), -3));
      y_hi = std::min(y_hi, saturating_add(saturating_double(best_y), 3));
    }
    if (x_lo > x_hi || y_lo > y_hi) {
      return std::optional<TemplateMatch>{};
    }

    const TemplateStatistics stats = template_statistics(ref_level, *t);
    std::vector<Candidate> candidates = window_statistics(cur_level, t->width, t->height, x_lo, x_hi, y_lo, y_hi);
    if (!stats.flat) {
      correlate_all(cur_level, t->width, t->height, stats, candidates);
    }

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
      const std::uint32_t quarter = std::min(templ.width, templ.height) / 4;
      const std::uint32_t separation = std::max(ceil_div(quarter, s), kSmallestRivalDistance);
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
  match.at_search_limit = absolute(static_cast<__int128>(best_x) - centre_x) == radius ||
                          absolute(static_cast<__int128>(best_y) - centre_y) == radius;
  return std::optional<TemplateMatch>{match};
}

TemplateSearchResult match_template_pyramid(std::span<const std::uint8_t> reference,
                                            std::span<const std::uint8_t> current, std::uint32_t width,
                                            std::uint32_t height, const model::Roi& templ, std::int64_t centre_x,
                                            std::int64_t centre_y, std::uint32_t radius) {
  PlanePyramid reference_pyramid(reference, width, height);
  PlanePyramid current_pyramid(current, width, height);
  return match_template_pyramid(reference_pyramid, current_pyramid, templ, centre_x, centre_y, radius);
}

}  // namespace kestrum::domain
