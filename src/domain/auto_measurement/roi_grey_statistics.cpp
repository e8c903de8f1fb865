// Grey statistics of a Search ROI (see roi_grey_statistics.hpp), read straight from the frame.
// The sums of bytes and of Laplacian values are sums of integers far below 2^53, exact in any
// order, so they are taken in integers. The three sums that round (squared deviations, gradient
// magnitudes, squared Laplacian deviations) are each added in row-major order, one term at a
// time as defined; they run side by side in one pass, since none depends on another. The
// square roots of a row are taken ahead, in SIMD lanes where the processor has them (a square
// root is exactly rounded, so every lane gives the scalar result).
#include "domain/auto_measurement/roi_grey_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <vector>


#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestrum::domain::auto_measurement {
namespace {

void square_roots_scalar(double* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) values[i] = std::sqrt(values[i]);
}

#if defined(__x86_64__)

void square_roots_sse2(double* values, std::size_t count) {
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) _mm_storeu_pd(values + i, _mm_sqrt_pd(_mm_loadu_pd(values + i)));
  square_roots_scalar(values + i, count - i);
}

__attribute__((target("avx2"))) void square_roots_avx2(double* values, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) _mm256_storeu_pd(values + i, _mm256_sqrt_pd(_mm256_loadu_pd(values + i)));
  square_roots_scalar(values + i, count - i);
}

#endif

void square_roots(double* values, std::size_t count, SimdLevel level) {
#if defined(__x86_64__)
  if (allows_avx2(level)) return square_roots_avx2(values, count);
  if (allows_sse2(level)) return square_roots_sse2(values, count);
#else
  (void)level;
#endif
  square_roots_scalar(values, count);
}

}  // namespace

namespace {

// The one body of the statistics, built into each entry below for its instruction set.
[[gnu::always_inline]] inline RoiGreyStatistics statistics_of(const std::uint8_t* origin, std::size_t stride,
                                                              std::uint32_t w, std::uint32_t h, SimdLevel level) {
  const auto row_at = [origin, stride](std::uint32_t y) { return origin + stride * y; };
  const bool has_interior = w >= 3 && h >= 3;

  RoiGreyStatistics s;
  s.pixel_count = static_cast<double>(w) * static_cast<double>(h);
  std::uint64_t sum = 0;
  std::uint64_t near_white = 0;
  std::uint8_t lo = 255;
  std::uint8_t hi = 0;
  std::int64_t laplacian_sum = 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = row_at(y);
    std::uint32_t row_sum = 0;
    std::uint32_t row_white = 0;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t v = row[x];
      row_sum += v;
      row_white += v > 244 ? 1 : 0;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    sum += row_sum;
    near_white += row_white;
    if (has_interior && y >= 1 && y + 1 < h) {
      const std::uint8_t* up = row - stride;
      const std::uint8_t* down = row + stride;
      std::int32_t row_laplacian = 0;
      for (std::uint32_t x = 1; x + 1 < w; ++x) row_laplacian += up[x] + down[x] + row[x - 1] + row[x + 1] - 4 * row[x];
      laplacian_sum += row_laplacian;
    }
  }
  s.mean = static_cast<double>(sum) / s.pixel_count;
  s.minimum = lo;
  s.maximum = hi;
  s.range = s.maximum - s.minimum;
  s.near_white_ratio = static_cast<double>(near_white) / s.pixel_count;

  const std::size_t interior_count = has_interior ? static_cast<std::size_t>(w - 2) * (h - 2) : 0;
  const double interior = static_cast<double>(interior_count);
  const double laplacian_mean = interior_count > 0 ? static_cast<double>(laplacian_sum) / interior : 0.0;
  double squares = 0.0;
  double magnitude_sum = 0.0;
  double laplacian_squares = 0.0;
  // Per row, every term first (independent of one another, so they vectorise), then the three
  // sums side by side, each in its own order.
  std::vector<double> deviations(w);
  std::vector<double> magnitudes(w);
  std::vector<double> curvatures(w);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = row_at(y);
    for (std::uint32_t x = 0; x < w; ++x) {
      const double d = row[x] - s.mean;
      deviations[x] = d * d;
    }
    if (!has_interior || y == 0 || y + 1 == h) {
      for (std::uint32_t x = 0; x < w; ++x) squares += deviations[x];
      continue;
    }
    const std::uint8_t* up = row - stride;
    const std::uint8_t* down = row + stride;
    for (std::uint32_t x = 1; x + 1 < w; ++x) {
      const int gx = (up[x + 1] + 2 * row[x + 1] + down[x + 1]) - (up[x - 1] + 2 * row[x - 1] + down[x - 1]);
      const int gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
      magnitudes[x] = static_cast<double>(gx * gx + gy * gy);
      const double l = static_cast<double>(up[x] + down[x] + row[x - 1] + row[x + 1] - 4 * row[x]) - laplacian_mean;
      curvatures[x] = l * l;
    }
    square_roots(magnitudes.data() + 1, w - 2, level);
    squares += deviations[0];
    for (std::uint32_t x = 1; x + 1 < w; ++x) {
      squares += deviations[x];
      magnitude_sum += magnitudes[x];
      laplacian_squares += curvatures[x];
    }
    squares += deviations[w - 1];
  }
  s.standard_deviation = std::sqrt(squares / s.pixel_count);
  if (interior > 0.0) {
    s.edge_strength = magnitude_sum / interior;
    s.sharpness = laplacian_squares / interior;
  }
  return s;
}

// Built twice, for AVX2 and for plain x86-64, and picked at each call from the level, as every
// kernel with SIMD paths is (no resolver runs as the program loads, before a sanitizer's own
// start): the integer and conversion loops vectorise twice as wide; the floating-point
// operations and their order are the same in both.
RoiGreyStatistics statistics_plain(const std::uint8_t* origin, std::size_t stride, std::uint32_t w, std::uint32_t h,
                                   SimdLevel level) {
  return statistics_of(origin, stride, w, h, level);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) RoiGreyStatistics statistics_avx2(const std::uint8_t* origin, std::size_t stride,
                                                                  std::uint32_t w, std::uint32_t h, SimdLevel level) {
  return statistics_of(origin, stride, w, h, level);
}
#endif

}  // namespace

RoiGreyStatistics compute_roi_grey_statistics(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                              const model::Roi& roi, SimdLevel level) {
  const std::uint8_t* origin = grey.data() + static_cast<std::size_t>(roi.y) * frame_width + roi.x;
#if defined(__x86_64__)
  if (allows_avx2(level)) return statistics_avx2(origin, frame_width, roi.width, roi.height, level);
#endif
  return statistics_plain(origin, frame_width, roi.width, roi.height, level);
}

}  // namespace kestrum::domain::auto_measurement
