// A grey plane with its halved levels, built on demand and kept, so that the global alignment
// and every local refinement of one inspection share them. Level 0 borrows the caller's plane;
// level i has scale 2^i (saturating) and is `downsample_half` of level i − 1.
//
// Usage: PlanePyramid pyramid(plane, width, height); const PyramidLevel& l = pyramid.level(3);
// References to levels stay valid for the pyramid's life.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace kestrum::domain {

struct PyramidLevel {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t scale = 1;
  std::vector<std::uint8_t> storage;  // empty for level 0
};

class PlanePyramid {
 public:
  PlanePyramid(std::span<const std::uint8_t> plane, std::uint32_t width, std::uint32_t height);

  const PyramidLevel& level(std::size_t index);

 private:
  std::deque<PyramidLevel> levels_;
};

// The scale after `scale`: doubled, saturating at the largest 32-bit value.
std::uint32_t next_pyramid_scale(std::uint32_t scale);

}  // namespace kestrum::domain
