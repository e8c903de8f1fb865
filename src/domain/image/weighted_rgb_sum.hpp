// The shared kernel of both grey conversions: out = (wr R + wg G + wb B + bias) >> shift per
// pixel, in exact integer arithmetic. Weights and bias must stay below 32768 and the weighted
// sum must fit 31 bits; every SIMD path gives the same bytes as the scalar one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::domain {

struct RgbWeights {
  std::int16_t red;
  std::int16_t green;
  std::int16_t blue;
  std::int16_t bias;
  int shift;
};

// The instruction set used; `best` picks the widest one the processor has. The others exist so
// tests can hold every path to the scalar result.
enum class RgbKernel { best, scalar, ssse3 };

std::vector<std::uint8_t> weighted_rgb_sum(std::span<const std::uint8_t> rgb, RgbWeights weights,
                                           RgbKernel kernel = RgbKernel::best);

}  // namespace kestrum::domain
