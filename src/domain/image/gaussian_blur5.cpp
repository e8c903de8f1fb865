// Products are summed left to right (offset −2 first) in both passes; with contraction off the
// result is the same on every machine. Interior columns take no mirror lookups.
#include "domain/image/gaussian_blur5.hpp"

#include <algorithm>

#include "domain/image/mirror_index.hpp"
#include "domain/image/round_to_byte.hpp"

namespace kestrum::domain {
namespace {

constexpr double kW0 = 0.08562916395501295;
constexpr double kW1 = 0.2426675962986938;
constexpr double kW2 = 0.3434064794925865;

inline double weigh(double a, double b, double c, double d, double e) {
  return kW0 * a + kW1 * b + kW2 * c + kW1 * d + kW0 * e;
}

}  // namespace

std::vector<std::uint8_t> gaussian_blur5(std::span<const std::uint8_t> plane, std::uint32_t width,
                                         std::uint32_t height) {
  if (width <= 2 || height <= 2) {
    return std::vector<std::uint8_t>(plane.begin(), plane.begin() + std::size_t{width} * height);
  }
  const std::size_t w = width;
  const std::int64_t sw = width;
  std::vector<double> horizontal(w * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* p = plane.data() + w * y;
    double* h = horizontal.data() + w * y;
    auto at = [&](std::int64_t x) { return static_cast<double>(p[mirror_index(x, sw)]); };
    const std::int64_t interior_end = sw - 2;
    for (std::int64_t x = 0; x < std::min<std::int64_t>(2, sw); ++x) {
      h[x] = weigh(at(x - 2), at(x - 1), at(x), at(x + 1), at(x + 2));
    }
    for (std::int64_t x = 2; x < interior_end; ++x) {
      h[x] = weigh(p[x - 2], p[x - 1], p[x], p[x + 1], p[x + 2]);
    }
    for (std::int64_t x = std::max<std::int64_t>(2, interior_end); x < sw; ++x) {
      h[x] = weigh(at(x - 2), at(x - 1), at(x), at(x + 1), at(x + 2));
    }
  }
  std::vector<std::uint8_t> out(w * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const double* rows[5];
    for (int k = 0; k < 5; ++k) {
      rows[k] = horizontal.data() + w * static_cast<std::size_t>(mirror_index(std::int64_t{y} + k - 2, height));
    }
    std::uint8_t* o = out.data() + w * y;
    for (std::size_t x = 0; x < w; ++x) {
      o[x] = round_to_byte_ties_even(weigh(rows[0][x], rows[1][x], rows[2][x], rows[3][x], rows[4][x]));
    }
  }
  return out;
}

}  // namespace kestrum::domain
