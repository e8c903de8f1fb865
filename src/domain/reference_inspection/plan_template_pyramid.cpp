// The work limit never refuses a search; it only chooses the level to start from. When the
// template would shrink below 8 pixels the search starts where radius or work still exceed the
// limits.
#include "domain/reference_inspection/plan_template_pyramid.hpp"

#include "domain/reference_inspection/plane_pyramid.hpp"

namespace kestrum::domain {

// Plans a coarse-to-fine search by halving the frame until the coarsest level is cheap enough to
// search or a further halving would leave the template too small. Each level's template rectangle
// is worked out from the full-resolution one, not from the level before, so rounding does not
// build up from level to level.
model::CommandError alignment_template_invalid() {
  return model::CommandError::make_recoverable("alignment_template_invalid",
                                               "The alignment ROI is outside the reference frame.");
}

std::uint32_t ceil_div(std::uint64_t value, std::uint32_t divisor) {
  return static_cast<std::uint32_t>((value + divisor - 1) / divisor);
}

// Rounds outwards so that the level template covers all of the original: x = 5 with width 10 at
// scale 4 gives left 1 and right ⌈15 / 4⌉ = 4, so width 3.
std::optional<model::Roi> template_at_scale(const model::Roi& templ, std::uint32_t scale, std::uint32_t level_width,
                                               std::uint32_t level_height) {
  const std::uint32_t left = templ.x / scale;
  const std::uint32_t top = templ.y / scale;
  const std::uint64_t right = ceil_div(std::uint64_t{templ.x} + templ.width, scale);
  const std::uint64_t bottom = ceil_div(std::uint64_t{templ.y} + templ.height, scale);
  if (left >= right || top >= bottom || right > level_width || bottom > level_height) {
    return std::nullopt;
  }
  return model::Roi{left, top, static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
}

namespace {

std::optional<std::uint64_t> search_work(std::uint32_t level_radius, const model::Roi& t) {
  // A 32-bit radius can give a side near 2^33, whose square no longer fits 64 bits, hence the
  // checked products. Radius 24 with a 28 × 28 template gives 49 × 49 × 784 = 1,882,384.
  const std::uint64_t side = 2 * std::uint64_t{level_radius} + 1;
  std::uint64_t work = 0;
  if (__builtin_mul_overflow(side, side, &work) || __builtin_mul_overflow(work, std::uint64_t{t.width}, &work) ||
      __builtin_mul_overflow(work, std::uint64_t{t.height}, &work)) {
    return std::nullopt;
  }
  return work;
}

PyramidPlanLevel plan_level(std::uint32_t scale, std::uint32_t width, std::uint32_t height, const model::Roi& t,
                            std::uint32_t radius) {
  const std::uint32_t level_radius = ceil_div(radius, scale);
  return {scale, width, height, t, level_radius, search_work(level_radius, t)};
}

}  // namespace

std::expected<PyramidPlan, model::CommandError> plan_template_pyramid(std::uint32_t width, std::uint32_t height,
                                                                      const model::Roi& templ, std::uint32_t radius) {
  const auto base = template_at_scale(templ, 1, width, height);
  if (!base) {
    return std::unexpected(alignment_template_invalid());
  }
  PyramidPlan plan;
  plan.levels.push_back(plan_level(1, width, height, *base, radius));
  for (;;) {
    // This reference dies with the push_back at the end of the round, which may reallocate the
    // vector, so it is taken afresh each time.
    const PyramidPlanLevel& coarsest = plan.levels.back();
    // Work that overflowed counts as too much. Radius 100 shrinks to 50, 25 and 13 at scales 2, 4
    // and 8, so it takes three halvings to pass.
    if (coarsest.radius <= kLargestCoarseRadius && coarsest.work && *coarsest.work <= kAlignmentWorkLimit) {
      break;
    }
    const std::uint32_t scale = next_pyramid_scale(coarsest.scale);
    // Rounds up exactly as PlanePyramid::level does; the planned sizes must equal those of the
    // levels really built.
    const auto level_width = static_cast<std::uint32_t>((std::uint64_t{coarsest.width} + 1) / 2);
    const auto level_height = static_cast<std::uint32_t>((std::uint64_t{coarsest.height} + 1) / 2);
    const auto t = template_at_scale(templ, scale, level_width, level_height);
    if (!t) {
      return std::unexpected(alignment_template_invalid());
    }
    // Level 0 was added without this test, so a 5 × 5 template still gets a plan of one level.
    if (t->width < kSmallestCoarseTemplateSide || t->height < kSmallestCoarseTemplateSide) {
      break;
    }
    plan.levels.push_back(plan_level(scale, level_width, level_height, *t, radius));
  }
  return plan;
}

}  // namespace kestrum::domain
