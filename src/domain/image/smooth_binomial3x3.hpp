// 3 × 3 binomial smoothing (kernel 1 2 1 / 2 4 2 / 1 2 1, (Σ k × p + 8) >> 4) in exact unsigned
// integers, neighbours outside the plane read at mirrored indices; a side of one pixel reads the
// pixel itself. Accepts any plane of at least 1 × 1 that holds width × height bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::domain {

std::vector<std::uint8_t> smooth_binomial3x3(std::span<const std::uint8_t> plane, std::uint32_t width,
                                             std::uint32_t height);

}  // namespace kestrum::domain
