// 5 × 5 Gaussian smoothing in 64-bit floats: a horizontal then a vertical pass with the fixed
// weights, neighbours at mirrored indices, rounded ties-to-even and clamped to 0 … 255 only at
// the end. Planes of width or height 2 or less come back as an unchanged copy.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "domain/simd/simd_level.hpp"

namespace kestrum::domain {

using GaussianKernel = SimdLevel;

std::vector<std::uint8_t> gaussian_blur5(std::span<const std::uint8_t> plane, std::uint32_t width,
                                         std::uint32_t height, GaussianKernel kernel = GaussianKernel::best);

}  // namespace kestrum::domain
