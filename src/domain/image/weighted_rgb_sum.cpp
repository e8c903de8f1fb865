// Grey conversion kernel with run-time selected SIMD paths (SSSE3, AVX2) on x86-64. The shuffles
// spread each pixel into the 16-bit words (R, G, B, 1), so one multiply-add with
// (wr, wg, wb, bias) and one horizontal add give the exact integer sum.
#include "domain/image/weighted_rgb_sum.hpp"

#include "domain/simd/cpu_features.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KESTRUM_X86 1
#endif

namespace kestrum::domain {
namespace {

void convert_scalar(const std::uint8_t* rgb, std::uint8_t* out, std::size_t pixels, RgbWeights w) {
  const auto wr = static_cast<std::uint32_t>(w.red);
  const auto wg = static_cast<std::uint32_t>(w.green);
  const auto wb = static_cast<std::uint32_t>(w.blue);
  const auto bias = static_cast<std::uint32_t>(w.bias);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = rgb + 3 * i;
    out[i] = static_cast<std::uint8_t>((wr * p[0] + wg * p[1] + wb * p[2] + bias) >> w.shift);
  }
}

#if KESTRUM_X86

struct Ssse3Constants {
  __m128i spread01, spread23, one, weights, shift;
};

// Four pixels (12 bytes; the load reads 4 more) to four 32-bit results.
__attribute__((target("ssse3"))) inline __m128i four_pixels(const std::uint8_t* p, const Ssse3Constants& k) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i a = _mm_madd_epi16(_mm_or_si128(_mm_shuffle_epi8(v, k.spread01), k.one), k.weights);
  const __m128i b = _mm_madd_epi16(_mm_or_si128(_mm_shuffle_epi8(v, k.spread23), k.one), k.weights);
  return _mm_sra_epi32(_mm_hadd_epi32(a, b), k.shift);
}

__attribute__((target("ssse3"))) std::size_t convert_ssse3(const std::uint8_t* rgb, std::uint8_t* out,
                                                           std::size_t pixels, RgbWeights w) {
  const Ssse3Constants k{
      _mm_setr_epi8(0, -1, 1, -1, 2, -1, -1, -1, 3, -1, 4, -1, 5, -1, -1, -1),
      _mm_setr_epi8(6, -1, 7, -1, 8, -1, -1, -1, 9, -1, 10, -1, 11, -1, -1, -1),
      _mm_setr_epi16(0, 0, 0, 1, 0, 0, 0, 1),
      _mm_setr_epi16(w.red, w.green, w.blue, w.bias, w.red, w.green, w.blue, w.bias),
      _mm_cvtsi32_si128(w.shift)};
  std::size_t i = 0;
  // The last load of a block reads 4 bytes past its pixels; they must still be in the buffer.
  for (; i + 16 <= pixels && 3 * i + 36 + 16 <= 3 * pixels; i += 16) {
    const std::uint8_t* p = rgb + 3 * i;
    const __m128i lo = _mm_packs_epi32(four_pixels(p, k), four_pixels(p + 12, k));
    const __m128i hi = _mm_packs_epi32(four_pixels(p + 24, k), four_pixels(p + 36, k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  return i;
}

struct Avx2Constants {
  __m256i spread01, spread23, one, weights;
  __m128i shift;
};

// Eight pixels: the two lanes hold pixels 0-3 and 4-7, and the results come out in pixel order.
__attribute__((target("avx2"))) inline __m256i eight_pixels(const std::uint8_t* p, const Avx2Constants& k) {
  const __m256i v =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
  const __m256i a = _mm256_madd_epi16(_mm256_or_si256(_mm256_shuffle_epi8(v, k.spread01), k.one), k.weights);
  const __m256i b = _mm256_madd_epi16(_mm256_or_si256(_mm256_shuffle_epi8(v, k.spread23), k.one), k.weights);
  return _mm256_sra_epi32(_mm256_hadd_epi32(a, b), k.shift);
}

__attribute__((target("avx2"))) std::size_t convert_avx2(const std::uint8_t* rgb, std::uint8_t* out,
                                                         std::size_t pixels, RgbWeights w) {
  const Avx2Constants k{
      _mm256_setr_epi8(0, -1, 1, -1, 2, -1, -1, -1, 3, -1, 4, -1, 5, -1, -1, -1,  //
                       0, -1, 1, -1, 2, -1, -1, -1, 3, -1, 4, -1, 5, -1, -1, -1),
      _mm256_setr_epi8(6, -1, 7, -1, 8, -1, -1, -1, 9, -1, 10, -1, 11, -1, -1, -1,  //
                       6, -1, 7, -1, 8, -1, -1, -1, 9, -1, 10, -1, 11, -1, -1, -1),
      _mm256_setr_epi16(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1),
      _mm256_setr_epi16(w.red, w.green, w.blue, w.bias, w.red, w.green, w.blue, w.bias, w.red, w.green, w.blue,
                        w.bias, w.red, w.green, w.blue, w.bias),
      _mm_cvtsi32_si128(w.shift)};
  // The packs interleave groups of four pixels across the lanes; this puts them back in order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  std::size_t i = 0;
  for (; i + 32 <= pixels && 3 * i + 84 + 16 <= 3 * pixels; i += 32) {
    const std::uint8_t* p = rgb + 3 * i;
    const __m256i lo = _mm256_packs_epi32(eight_pixels(p, k), eight_pixels(p + 24, k));
    const __m256i hi = _mm256_packs_epi32(eight_pixels(p + 48, k), eight_pixels(p + 72, k));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
  }
  return i;
}

#endif

}  // namespace

std::vector<std::uint8_t> weighted_rgb_sum(std::span<const std::uint8_t> rgb, RgbWeights weights,
                                           RgbKernel kernel) {
  const std::size_t pixels = rgb.size() / 3;
  std::vector<std::uint8_t> out(pixels);
  std::size_t done = 0;
#if KESTRUM_X86
  if (kernel == RgbKernel::best && cpu_has_avx2()) {
    done = convert_avx2(rgb.data(), out.data(), pixels, weights);
  } else if (kernel != RgbKernel::scalar && cpu_has_ssse3()) {
    done = convert_ssse3(rgb.data(), out.data(), pixels, weights);
  }
#else
  (void)kernel;
#endif
  convert_scalar(rgb.data() + 3 * done, out.data() + done, pixels - done, weights);
  return out;
}

}  // namespace kestrum::domain
