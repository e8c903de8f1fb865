// Both grey conversions through the shared weighted-sum kernel.
#include "domain/image/rgb_to_grey.hpp"

#include "domain/image/weighted_rgb_sum.hpp"

namespace kestrum::domain {

std::vector<std::uint8_t> rgb_to_grey(std::span<const std::uint8_t> rgb) {
  return weighted_rgb_sum(rgb, RgbWeights{77, 150, 29, 0, 8});
}

// Weights in units of 1/16384; the added 8192 rounds to nearest.
std::vector<std::uint8_t> rgb_to_luma(std::span<const std::uint8_t> rgb) {
  return weighted_rgb_sum(rgb, RgbWeights{4899, 9617, 1868, 8192, 14});
}

}  // namespace kestrum::domain
