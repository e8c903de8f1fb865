// Products are summed left to right (offset −2 first) in both passes; with contraction off the
// result is the same on every machine. The horizontal pass is kept for the five rows the
// vertical pass needs (a ring of rows instead of a whole float plane: the same values, a small
// fraction of the memory). The SIMD lanes repeat the one-pixel sums exactly.
#include "domain/image/gaussian_blur5.hpp"

#include <algorithm>
#include <cstring>

#include "domain/image/mirror_index.hpp"
#include "domain/image/round_to_byte.hpp"
#include "domain/simd/cpu_features.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestrum::domain {
namespace {

constexpr double kW0 = 0.08562916395501295;
constexpr double kW1 = 0.2426675962986938;
constexpr double kW2 = 0.3434064794925865;

inline double weigh(double a, double b, double c, double d, double e) {
  return kW0 * a + kW1 * b + kW2 * c + kW1 * d + kW0 * e;
}

// Two or four results per step, each lane doing the one-pixel sum in the same order.
#if defined(__x86_64__)
inline __m128d weigh2(__m128d a, __m128d b, __m128d c, __m128d d, __m128d e) {
  const __m128d w0 = _mm_set1_pd(kW0), w1 = _mm_set1_pd(kW1), w2 = _mm_set1_pd(kW2);
  __m128d sum = _mm_mul_pd(w0, a);
  sum = _mm_add_pd(sum, _mm_mul_pd(w1, b));
  sum = _mm_add_pd(sum, _mm_mul_pd(w2, c));
  sum = _mm_add_pd(sum, _mm_mul_pd(w1, d));
  return _mm_add_pd(sum, _mm_mul_pd(w0, e));
}

__attribute__((target("avx2"))) inline __m256d weigh4(__m256d a, __m256d b, __m256d c, __m256d d, __m256d e) {
  const __m256d w0 = _mm256_set1_pd(kW0), w1 = _mm256_set1_pd(kW1), w2 = _mm256_set1_pd(kW2);
  __m256d sum = _mm256_mul_pd(w0, a);
  sum = _mm256_add_pd(sum, _mm256_mul_pd(w1, b));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(w2, c));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(w1, d));
  return _mm256_add_pd(sum, _mm256_mul_pd(w0, e));
}

__attribute__((target("avx2"))) std::int64_t horizontal_avx2(const double* v, double* h, std::int64_t width) {
  std::int64_t x = 0;
  for (; x + 4 <= width; x += 4) {
    _mm256_storeu_pd(h + x, weigh4(_mm256_loadu_pd(v + x - 2), _mm256_loadu_pd(v + x - 1), _mm256_loadu_pd(v + x),
                                   _mm256_loadu_pd(v + x + 1), _mm256_loadu_pd(v + x + 2)));
  }
  return x;
}

// Adding and removing 2^52 rounds ties to even, as round_to_byte_ties_even does.
__attribute__((target("avx2"))) std::size_t vertical_avx2(const double* const* rows, std::uint8_t* out,
                                                          std::size_t width) {
  const __m256d magic = _mm256_set1_pd(4503599627370496.0);
  const __m256d low = _mm256_setzero_pd(), high = _mm256_set1_pd(255.0);
  std::size_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m256d sum = weigh4(_mm256_loadu_pd(rows[0] + x), _mm256_loadu_pd(rows[1] + x),
                               _mm256_loadu_pd(rows[2] + x), _mm256_loadu_pd(rows[3] + x),
                               _mm256_loadu_pd(rows[4] + x));
    const __m256d rounded =
        _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(_mm256_add_pd(sum, magic), magic), low), high);
    const __m128i words = _mm_packs_epi32(_mm256_cvttpd_epi32(rounded), _mm_setzero_si128());
    const int four = _mm_cvtsi128_si32(_mm_packus_epi16(words, _mm_setzero_si128()));
    std::memcpy(out + x, &four, 4);
  }
  return x;
}

#endif

// `values` is the source row as floats, with two mirrored values on each side (index x + 2).
void horizontal_row(const std::uint8_t* p, double* values, double* h, std::int64_t width, GaussianKernel kernel) {
  for (std::int64_t x = 0; x < width; ++x) {
    values[x + 2] = static_cast<double>(p[x]);
  }
  for (const std::int64_t x : {std::int64_t{-2}, std::int64_t{-1}, width, width + 1}) {
    values[x + 2] = static_cast<double>(p[mirror_index(x, width)]);
  }
  const double* v = values + 2;
  std::int64_t x = 0;
#if defined(__x86_64__)
  if (kernel == GaussianKernel::best && cpu_has_avx2()) {
    x = horizontal_avx2(v, h, width);
  }
  for (; kernel != GaussianKernel::scalar && x + 2 <= width; x += 2) {
    _mm_storeu_pd(h + x, weigh2(_mm_loadu_pd(v + x - 2), _mm_loadu_pd(v + x - 1), _mm_loadu_pd(v + x),
                                _mm_loadu_pd(v + x + 1), _mm_loadu_pd(v + x + 2)));
  }
#else
  (void)kernel;
#endif
  for (; x < width; ++x) {
    h[x] = weigh(v[x - 2], v[x - 1], v[x], v[x + 1], v[x + 2]);
  }
}

void vertical_row(const double* const* rows, std::uint8_t* out, std::size_t width, GaussianKernel kernel) {
  std::size_t x = 0;
#if defined(__x86_64__)
  if (kernel == GaussianKernel::best && cpu_has_avx2()) {
    x = vertical_avx2(rows, out, width);
  }
  const __m128d magic = _mm_set1_pd(4503599627370496.0);
  const __m128d low = _mm_setzero_pd(), high = _mm_set1_pd(255.0);
  for (; kernel != GaussianKernel::scalar && x + 2 <= width; x += 2) {
    const __m128d sum = weigh2(_mm_loadu_pd(rows[0] + x), _mm_loadu_pd(rows[1] + x), _mm_loadu_pd(rows[2] + x),
                               _mm_loadu_pd(rows[3] + x), _mm_loadu_pd(rows[4] + x));
    const __m128d rounded = _mm_min_pd(_mm_max_pd(_mm_sub_pd(_mm_add_pd(sum, magic), magic), low), high);
    const int both = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(_mm_cvttpd_epi32(rounded), _mm_setzero_si128()),
                                                        _mm_setzero_si128()));
    out[x] = static_cast<std::uint8_t>(both & 0xFF);
    out[x + 1] = static_cast<std::uint8_t>((both >> 8) & 0xFF);
  }
#else
  (void)kernel;
#endif
  for (; x < width; ++x) {
    out[x] = round_to_byte_ties_even(weigh(rows[0][x], rows[1][x], rows[2][x], rows[3][x], rows[4][x]));
  }
}

}  // namespace

std::vector<std::uint8_t> gaussian_blur5(std::span<const std::uint8_t> plane, std::uint32_t width,
                                         std::uint32_t height, GaussianKernel kernel) {
  if (width <= 2 || height <= 2) {
    return std::vector<std::uint8_t>(plane.begin(), plane.begin() + std::size_t{width} * height);
  }
  const std::size_t w = width;
  // Slot k of the ring holds the horizontal pass of a source row r with r % 5 == k.
  std::vector<double> ring(5 * w);
  std::vector<double> values(w + 4);
  std::int64_t ring_row[5] = {-1, -1, -1, -1, -1};
  auto horizontal = [&](std::int64_t row) -> const double* {
    double* slot = ring.data() + static_cast<std::size_t>(row % 5) * w;
    if (ring_row[row % 5] != row) {
      horizontal_row(plane.data() + static_cast<std::size_t>(row) * w, values.data(), slot, width, kernel);
      ring_row[row % 5] = row;
    }
    return slot;
  };
  std::vector<std::uint8_t> out(w * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Mirrored rows near the top and bottom may repeat a source row, never more than five apart.
    const double* rows[5];
    for (int k = 0; k < 5; ++k) {
      rows[k] = horizontal(mirror_index(std::int64_t{y} + k - 2, height));
    }
    vertical_row(rows, out.data() + w * y, w, kernel);
  }
  return out;
}

}  // namespace kestrum::domain
