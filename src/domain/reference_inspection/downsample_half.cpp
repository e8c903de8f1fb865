// Full 2 × 2 blocks are summed sixteen source columns at a time (SSE2); only the odd last
// column and row take the counted path.
#include "domain/reference_inspection/downsample_half.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrum::domain {
namespace {

// Output columns 0 … pairs − 1 of one output row from two full source rows.
void full_blocks(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, std::size_t pairs) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // The mask keeps the even byte of each 16-bit lane and the shift by 8 brings down the odd one,
  // so adding them gives eight horizontal pair sums.
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  // Eight pairs read exactly sixteen bytes per row, so nothing beyond the pairs is touched. With
  // 10 pairs, 8 are done here and 2 in the scalar loop.
  for (; i + 8 <= pairs; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * i));
    // Four pixels sum to at most 1020, which fits a 16-bit lane.
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_and_si128(a, low_bytes), _mm_srli_epi16(a, 8)),
                                      _mm_add_epi16(_mm_and_si128(b, low_bytes), _mm_srli_epi16(b, 8)));
    const __m128i avg = _mm_srli_epi16(sum, 2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(avg, avg));
  }
#endif
  for (; i < pairs; ++i) {
    // Truncates like the SIMD shift: 10 + 11 + 11 + 11 = 43 gives 10.
    out[i] = static_cast<std::uint8_t>((top[2 * i] + top[2 * i + 1] + bottom[2 * i] + bottom[2 * i + 1]) >> 2);
  }
}

}  // namespace

std::vector<std::uint8_t> downsample_half(std::span<const std::uint8_t> plane, std::uint32_t width,
                                          std::uint32_t height) {
  const std::size_t w = width;
  // Rounding up leaves room for the odd column: width 5 gives 3 output columns, 2 from pairs.
  const std::size_t out_w = (w + 1) / 2;
  const std::size_t out_h = (std::size_t{height} + 1) / 2;
  std::vector<std::uint8_t> out(out_w * out_h);
  const std::size_t pairs = w / 2;
  const bool odd_width = (w % 2) != 0;
  for (std::size_t j = 0; j < out_h; ++j) {
    const std::uint8_t* top = plane.data() + 2 * j * w;
    std::uint8_t* o = out.data() + j * out_w;
    // False only for the last output row of an odd height, where no bottom row exists to read.
    if (2 * j + 1 < height) {
      const std::uint8_t* bottom = top + w;
      full_blocks(top, bottom, o, pairs);
      if (odd_width) {
        o[pairs] = static_cast<std::uint8_t>((top[w - 1] + bottom[w - 1]) / 2);
      }
    } else {
      for (std::size_t i = 0; i < pairs; ++i) {
        o[i] = static_cast<std::uint8_t>((top[2 * i] + top[2 * i + 1]) / 2);
      }
      if (odd_width) {
        o[pairs] = top[w - 1];
      }
    }
  }
  return out;
}

}  // namespace kestrum::domain
