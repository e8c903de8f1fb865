// Separable: rows first into a float buffer, then columns, so each output pixel costs the
// filter's width in each direction rather than its area. When shrinking, the triangle is
// widened by the scale so that every source pixel contributes and no detail aliases.
#include "domain/drawing/downscale_evidence_image.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrum::domain {
namespace {

// weights[k] belongs to source pixel first + k. The weights of a finished tap add up to 1, apart
// from float rounding.
struct Tap {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

// The source pixels and weights of each output position along one axis.
std::vector<Tap> triangle_taps(std::uint32_t source, std::uint32_t target) {
  const double ratio = static_cast<double>(source) / target;
  // The half-width never drops below one source pixel, so the filter still reaches a sample when
  // an axis hardly shrinks.
  const double support = std::max(ratio, 1.0);
  std::vector<Tap> taps(target);
  for (std::uint32_t i = 0; i < target; ++i) {
    // Positions are pixel centres, hence the halves. For 3840 to 1920 the ratio and support are 2,
    // and output 0 has its centre at 1.0. Source pixels 0 to 3 then weigh 0.75, 0.75, 0.25 and 0
    // before normalising.
    const double centre = (i + 0.5) * ratio;
    const auto first = static_cast<std::int64_t>(std::floor(centre - support));
    const auto last = static_cast<std::int64_t>(std::ceil(centre + support));
    Tap& tap = taps[i];
    // At the borders the window reaches outside the image, so both ends are clamped to real
    // pixels.
    tap.first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(first, 0, source - 1));
    const auto end = static_cast<std::uint32_t>(std::clamp<std::int64_t>(last, 0, source - 1));
    double total = 0.0;
    for (std::uint32_t s = tap.first; s <= end; ++s) {
      const double w = std::max(0.0, 1.0 - std::abs((s + 0.5 - centre) / support));
      tap.weights.push_back(static_cast<float>(w));
      total += w;
    }
    if (total <= 0.0) {
      // A position between two samples of zero weight: take the nearest.
      tap.weights.assign(1, 1.0f);
      tap.first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(centre), 0, source - 1));
      continue;
    }
    // Clamping cuts weight off at the borders; without this division the edges of the picture
    // would come out with the wrong brightness. In the example above the total is 1.75.
    for (float& w : tap.weights) w = static_cast<float>(w / total);
  }
  return taps;
}

// The lower bound keeps very thin pictures alive: 10000 × 2 has the factor 0.192, so the short
// side becomes 0.384, rounds to 0 and is raised to 1.
std::uint32_t scaled_side(std::uint32_t side, double factor) {
  const double scaled = std::round(static_cast<double>(side) * factor);
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(scaled));
}

}  // namespace

ReportImage downscale_evidence_image(ReportImage image) {
  const std::uint32_t longest = std::max(image.width, image.height);
  if (longest <= kLargestEvidenceSide) return image;
  const double factor = static_cast<double>(kLargestEvidenceSide) / longest;
  const std::uint32_t width = scaled_side(image.width, factor);
  const std::uint32_t height = scaled_side(image.height, factor);

  // The taps depend only on the column, so they are computed once and shared by every row.
  const std::vector<Tap> columns = triangle_taps(image.width, width);
  // Target width by source height. Keeping floats between the passes means rounding happens only
  // once, at the final write.
  std::vector<float> rows(std::size_t{width} * image.height * 3);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* in = image.bytes.data() + std::size_t{y} * image.width * 3;
    float* out = rows.data() + std::size_t{y} * width * 3;
    for (std::uint32_t x = 0; x < width; ++x) {
      const Tap& tap = columns[x];
      float r = 0, g = 0, b = 0;
      for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        const std::uint8_t* p = in + (std::size_t{tap.first} + k) * 3;
        r += tap.weights[k] * p[0];
        g += tap.weights[k] * p[1];
        b += tap.weights[k] * p[2];
      }
      out[x * 3] = r;
      out[x * 3 + 1] = g;
      out[x * 3 + 2] = b;
    }
  }

  const std::vector<Tap> lines = triangle_taps(image.height, height);
  ReportImage scaled{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
  for (std::uint32_t y = 0; y < height; ++y) {
    const Tap& tap = lines[y];
    std::uint8_t* out = scaled.bytes.data() + std::size_t{y} * width * 3;
    // The three channels are interleaved identically in both buffers, so the vertical pass can
    // treat a row as width × 3 independent numbers.
    for (std::uint32_t x = 0; x < width * 3; ++x) {
      float sum = 0;
      for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        sum += tap.weights[k] * rows[(std::size_t{tap.first} + k) * width * 3 + x];
      }
      // Rounds to nearest, where a bare cast would truncate and darken the picture; the clamp
      // keeps the narrowing to 8 bits from wrapping.
      out[x] = static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
    }
  }
  return scaled;
}

}  // namespace kestrum::domain
