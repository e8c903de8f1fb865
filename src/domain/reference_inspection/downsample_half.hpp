// Halves a grey plane: each output pixel is the truncated average of the source pixels of its
// 2 × 2 block that lie inside the plane, so an odd last column or row averages fewer pixels.
// The result is ⌈width / 2⌉ × ⌈height / 2⌉.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::domain {

std::vector<std::uint8_t> downsample_half(std::span<const std::uint8_t> plane, std::uint32_t width,
                                          std::uint32_t height);

}  // namespace kestrum::domain
