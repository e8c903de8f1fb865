// Squared distances in 128-bit integers: positions may lie far apart in a large plane.
#include "domain/reference_inspection/rival_match_score.hpp"

namespace kestrum::domain {

std::optional<double> rival_match_score(std::span<const ScoredPosition> candidates, std::int64_t best_x,
                                        std::int64_t best_y, std::uint32_t separation) {
  const __int128 limit = static_cast<__int128>(separation) * separation;
  std::optional<double> rival;
  for (const ScoredPosition& c : candidates) {
    const __int128 dx = static_cast<__int128>(c.x) - best_x;
    const __int128 dy = static_cast<__int128>(c.y) - best_y;
    if (dx * dx + dy * dy > limit && (!rival || c.score > *rival)) {
      rival = c.score;
    }
  }
  return rival;
}

}  // namespace kestrum::domain
