// Where a coarse-to-fine template search starts: the template rectangle at each pyramid scale
// and the coarsest level, chosen so the coarsest radius is at most 24 level pixels and the work
// at most 2,000,000 position × template-pixel products, while the template stays at least 8
// pixels on each side. Depends on geometry only. Refuses a template outside the reference frame
// ("alignment_template_invalid").
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "model/command_error.hpp"
#include "model/geometry.hpp"

namespace kestrum::domain {

inline constexpr std::uint32_t kLargestCoarseRadius = 24;
inline constexpr std::uint64_t kAlignmentWorkLimit = 2'000'000;
inline constexpr std::uint32_t kSmallestCoarseTemplateSide = 8;

struct PyramidPlanLevel {
  std::uint32_t scale = 1;
  std::uint32_t width = 0;  // level size
  std::uint32_t height = 0;
  model::Roi templ;  // the template in level pixels
  std::uint32_t radius = 0;         // ⌈radius / scale⌉
  std::optional<std::uint64_t> work;  // none when it overflows
};

// Levels from 0 (full resolution) to the coarsest, where the search starts.
struct PyramidPlan {
  std::vector<PyramidPlanLevel> levels;
};

model::CommandError alignment_template_invalid();

// Template rectangle at a scale against a level of the given size; none when it is empty or
// reaches past the level.
std::optional<model::Roi> template_at_scale(const model::Roi& templ, std::uint32_t scale, std::uint32_t level_width,
                                               std::uint32_t level_height);

std::uint32_t ceil_div(std::uint64_t value, std::uint32_t divisor);

std::expected<PyramidPlan, model::CommandError> plan_template_pyramid(std::uint32_t width, std::uint32_t height,
                                                                      const model::Roi& templ, std::uint32_t radius);

}  // namespace kestrum::domain
