// The distinctiveness rival of a template search: the highest score among the scored positions
// farther than `separation` level pixels (Euclidean) from the best one; none when no position is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kestrum::domain {

struct ScoredPosition {
  std::int64_t x = 0;
  std::int64_t y = 0;
  double score = 0.0;
};

std::optional<double> rival_match_score(std::span<const ScoredPosition> candidates, std::int64_t best_x,
                                        std::int64_t best_y, std::uint32_t separation);

}  // namespace kestrum::domain
