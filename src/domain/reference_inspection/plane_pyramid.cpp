// Lazy pyramid levels; a deque keeps earlier levels in place while later ones are added.
#include "domain/reference_inspection/plane_pyramid.hpp"

#include <limits>
#include <utility>

#include "domain/reference_inspection/downsample_half.hpp"

namespace kestrum::domain {

// Keeps halved copies of a grey plane, each made from the one before when a deeper level is first
// asked for. A level's span points either at the caller's plane or at that level's own buffer, so
// the caller's plane must outlive the pyramid.
std::uint32_t next_pyramid_scale(std::uint32_t scale) {
  std::uint32_t doubled = 0;
  return __builtin_mul_overflow(scale, 2u, &doubled) ? std::numeric_limits<std::uint32_t>::max() : doubled;
}

PlanePyramid::PlanePyramid(std::span<const std::uint8_t> plane, std::uint32_t width, std::uint32_t height) {
  levels_.push_back(PyramidLevel{plane, width, height, 1, {}});
}

const PyramidLevel& PlanePyramid::level(std::size_t index) {
  while (levels_.size() <= index) {
    const PyramidLevel& previous = levels_.back();
    PyramidLevel next;
    next.storage = downsample_half(previous.pixels, previous.width, previous.height);
    next.width = static_cast<std::uint32_t>((std::uint64_t{previous.width} + 1) / 2);
    next.height = static_cast<std::uint32_t>((std::uint64_t{previous.height} + 1) / 2);
    next.scale = next_pyramid_scale(previous.scale);
    next.pixels = next.storage;
    // Moving the vector hands over its heap buffer, so next.pixels stays valid; a copied level
    // would still point into the old one's storage.
    levels_.push_back(std::move(next));
  }
  return levels_[index];
}

}  // namespace kestrum::domain
