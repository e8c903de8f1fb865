// 5 × 5 Gaussian smoothing in 64-bit floats: a horizontal then a vertical pass with the fixed
// weights, neighbours at mirrored indices, rounded ties-to-even and clamped to 0 … 255 only at
// the end. Planes of width or height 2 or less come back as an unchanged copy.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::domain {

// The instruction set used; `best` picks the widest one the processor has. Every choice gives
// the same bytes; the others exist so tests can hold each path to the scalar one.
enum class GaussianKernel { best, sse2, scalar };

std::vector<std::uint8_t> gaussian_blur5(std::span<const std::uint8_t> plane, std::uint32_t width,
                                         std::uint32_t height, GaussianKernel kernel = GaussianKernel::best);

}  // namespace kestrum::domain
