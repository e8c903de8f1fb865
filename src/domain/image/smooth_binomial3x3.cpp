// The binomial kernel is the outer product of (1 2 1) with itself, so a vertical pass into a
// 16-bit row (at most 1020) and a horizontal pass give the same sums as the 3 × 3 form.
// The row buffer carries one mirrored column on each side, so the inner loops never branch.
#include "domain/image/smooth_binomial3x3.hpp"

#include "domain/image/mirror_index.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrum::domain {
namespace {

// sums[1 + x] = up[x] + 2 × centre[x] + down[x]
void vertical_sums(const std::uint8_t* up, const std::uint8_t* centre, const std::uint8_t* down,
                   std::uint16_t* sums, std::size_t width) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // A block needs 16 whole pixels, so loads stay inside the row; the last store ends at sums[16 +
  // x], at most sums[width], leaving the right border slot alone.
  for (; x + 16 <= width; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + x));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(down + x));
    // Interleaving with zero widens bytes to 16-bit words, since a sum such as 255 + 2 × 255 + 255
    // = 1020 would overflow a byte.
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero)),
                                     _mm_slli_epi16(_mm_unpacklo_epi8(b, zero), 1));
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero)),
                                     _mm_slli_epi16(_mm_unpackhi_epi8(b, zero), 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 1 + x), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 9 + x), hi);
  }
#endif
  for (; x < width; ++x) {
    sums[1 + x] = static_cast<std::uint16_t>(up[x] + 2 * centre[x] + down[x]);
  }
}

// out[x] = (sums[x] + 2 × sums[x + 1] + sums[x + 2] + 8) >> 4
void horizontal_pass(const std::uint16_t* sums, std::uint8_t* out, std::size_t width) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i eight = _mm_set1_epi16(8);
  auto row8 = [&](std::size_t at) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + at));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + at + 1));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + at + 2));
    // The largest total is 4 × 1020 + 8 = 4088, which fits 16 bits, and 4088 >> 4 = 255, so the
    // later pack to bytes never saturates.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(l, r), _mm_slli_epi16(m, 1)), eight), 4);
  };
  // row8(x + 8) reads up to sums[x + 17], which x + 16 <= width keeps within the width + 2
  // entries.
  for (; x + 16 <= width; x += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(row8(x), row8(x + 8)));
  }
#endif
  for (; x < width; ++x) {
    out[x] = static_cast<std::uint8_t>((sums[x] + 2 * sums[x + 1] + sums[x + 2] + 8) >> 4);
  }
}

}  // namespace

std::vector<std::uint8_t> smooth_binomial3x3(std::span<const std::uint8_t> plane, std::uint32_t width,
                                             std::uint32_t height) {
  const std::size_t w = width;
  std::vector<std::uint8_t> out(w * height);
  if (w == 0 || height == 0) {
    return out;
  }
  std::vector<std::uint16_t> sums(w + 2);
  // Columns that stand in for −1 and width: 1 and 3 at width 5, both 0 at width 1.
  const auto left = static_cast<std::size_t>(mirror_index(-1, width));
  const auto right = static_cast<std::size_t>(mirror_index(width, width));
  for (std::uint32_t y = 0; y < height; ++y) {
    // Widening y before subtracting makes row 0 ask for −1, not a wrapped unsigned value. Row 0
    // then takes row 1 as `up`; at height 1 all three pointers name the same row.
    const std::uint8_t* up = plane.data() + w * static_cast<std::size_t>(mirror_index(std::int64_t{y} - 1, height));
    const std::uint8_t* centre = plane.data() + w * y;
    const std::uint8_t* down = plane.data() + w * static_cast<std::size_t>(mirror_index(std::int64_t{y} + 1, height));
    vertical_sums(up, centre, down, sums.data(), w);
    // The border slots copy finished column sums, so this must follow vertical_sums and precede
    // horizontal_pass. A flat plane of 100 gives sums of 400 everywhere, then (1600 + 8) >> 4 =
    // 100, borders included.
    sums[0] = sums[1 + left];
    sums[w + 1] = sums[1 + right];
    horizontal_pass(sums.data(), out.data() + w * y, w);
  }
  return out;
}

}  // namespace kestrum::domain
