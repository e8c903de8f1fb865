// Coarse-to-fine template search: finds the window of the current plane that best matches a
// rectangle of the reference plane around an expected position, scored by zero-mean normalised
// cross-correlation (−1 … 1). Reports the best position and score at full resolution, the
// distinctiveness margin over the best rival at the coarsest level, and whether the best lies
// exactly at the search radius. A search region smaller than the template gives no match; a
// template outside the reference frame is the only error ("alignment_template_invalid").
//
// Usage: PlanePyramid ref(reference, w, h), cur(current, w, h);
//        auto found = match_template_pyramid(ref, cur, roi, roi.x, roi.y, radius);
//        if (!found) → error; else if (!*found) → no match; else (*found)->score …
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "domain/reference_inspection/plane_pyramid.hpp"
#include "model/command_error.hpp"
#include "model/geometry.hpp"

namespace kestrum::domain {

inline constexpr double kFlatnessGuard = 2.220446049250313e-16;  // 2^-52, on sums of squared deviations
inline constexpr double kScoreTieTolerance = 1e-12;
inline constexpr std::uint32_t kSmallestRivalDistance = 2;

struct TemplateMatch {
  std::int64_t best_x = 0;
  std::int64_t best_y = 0;
  double score = 0.0;
  std::optional<double> margin;  // best minus rival score at the coarsest level
  bool at_search_limit = false;
  friend bool operator==(const TemplateMatch&, const TemplateMatch&) = default;
};

using TemplateSearchResult = std::expected<std::optional<TemplateMatch>, model::CommandError>;

// The instruction set of the correlation; `best` picks the widest the processor has. Every
// choice gives the same bits; the others exist so tests can hold the paths to one another.
enum class CorrelationKernel { best, sse2, scalar };

// Both pyramids must be of planes of the same size; their levels are built as needed and kept.
TemplateSearchResult match_template_pyramid(PlanePyramid& reference, PlanePyramid& current,
                                            const model::Roi& templ, std::int64_t centre_x, std::int64_t centre_y,
                                            std::uint32_t radius, CorrelationKernel kernel = CorrelationKernel::best);

TemplateSearchResult match_template_pyramid(std::span<const std::uint8_t> reference,
                                            std::span<const std::uint8_t> current, std::uint32_t width,
                                            std::uint32_t height, const model::Roi& templ, std::int64_t centre_x,
                                            std::int64_t centre_y, std::uint32_t radius);

}  // namespace kestrum::domain
