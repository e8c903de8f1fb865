// Software image controls on one frame (see software_controls.hpp): mirror, flip and the
// colour rule in one pass from the source into the output, exact to the per-pixel rule.
//  - Saturation exactly 1: L + (c − L) is c for every colour (the tests hold all 2^24 of
//    them), so each channel byte maps alone, through one 256-entry table that the rule itself
//    fills.
//  - Any other saturation: the rule's value is the linear form k(1 − s)·L + ks·c + 128(1 − k)
//    + b of the three bytes, taken in 32-bit float lanes only as a filter. With a bound on the
//    float error, a channel whose value lies farther than the bound from a rounding edge has its
//    byte settled; a pixel with any other channel is computed by the rule itself, in 64-bit
//    floats and in the rule's order.
// Mirror and flip only choose where each output pixel is read from.
// The frame is adjusted in place, one row at a time; where mirror or flip move pixels, from a
// copy of the source row.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "application/camera/software_controls.hpp"
#include "domain/simd/simd_level.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
// g++ 12 warns inside its own AVX-512 intrinsics (they start from a register left undefined on
// purpose) and about vector arguments of functions built for a wider target than the file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace kestrum::application {
namespace {

using domain::SimdLevel;

// Rounds half away from zero and limits to 0 … 255. For v ≥ 0.5 the sum v + 0.5 never rounds
// across an integer, so truncating it equals std::round(v); below 0.5 the answer is 0.
inline double colour_value(double v) {
  const double up = v + 0.5;
  const double limited = up < 255.0 ? up : 255.0;
  return v < 0.5 ? 0.0 : limited;
}

inline std::uint8_t colour_byte(double v) { return static_cast<std::uint8_t>(static_cast<std::int32_t>(colour_value(v))); }

struct ColourRule {
  double saturation;
  double contrast;
  double brightness;
};

// The per-pixel rule, evaluated in its own order: c − L, times saturation, plus L, minus 128,
// times contrast, plus 128, plus brightness.
inline void colour_pixel(const std::uint8_t* in, std::uint8_t* out, const ColourRule& rule) {
  const double r = in[0], g = in[1], b = in[2];
  const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
  out[0] = colour_byte(((luma + (r - luma) * rule.saturation) - 128) * rule.contrast + 128 + rule.brightness);
  out[1] = colour_byte(((luma + (g - luma) * rule.saturation) - 128) * rule.contrast + 128 + rule.brightness);
  out[2] = colour_byte(((luma + (b - luma) * rule.saturation) - 128) * rule.contrast + 128 + rule.brightness);
}

// Where output row y and its pixels are read from.
struct RowSource {
  const std::uint8_t* row;  // the source row
  bool mirror;

  const std::uint8_t* pixel(std::uint32_t width, std::uint32_t x) const {
    return row + 3 * static_cast<std::size_t>(mirror ? width - 1 - x : x);
  }
};

// ---- saturation 1: one table for every channel byte --------------------------------------

using ByteTable = std::array<std::uint8_t, 256>;

ByteTable channel_table(const ColourRule& rule) {
  ByteTable table;
  for (int c = 0; c < 256; ++c) {
    const double channel = c;
    table[static_cast<std::size_t>(c)] = colour_byte((channel - 128) * rule.contrast + 128 + rule.brightness);
  }
  return table;
}

void table_row_scalar(const RowSource& source, std::uint8_t* out, std::uint32_t width, const ByteTable& table) {
  if (!source.mirror) {
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(width); ++i) out[i] = table[source.row[i]];
    return;
  }
  for (std::uint32_t x = 0; x < width; ++x, out += 3) {
    const std::uint8_t* in = source.pixel(width, x);
    out[0] = table[in[0]];
    out[1] = table[in[1]];
    out[2] = table[in[2]];
  }
}

// ---- any saturation: float lanes as a filter -----------------------------------------------

// The rule as the linear form of the bytes, with the 0.5 of the rounding folded in and the
// filter's margin around it: the part shared by the three channels of a pixel is
// k(1 − s)·L + offset, with L's weights multiplied into the coefficients.
struct LinearColour {
  float of_r, of_g, of_b;  // k (1 − s) times 0.299, 0.587, 0.114
  float of_channel;        // k s
  float upper_offset;      // 128 (1 − k) + b + 0.5 + margin
  float lower_offset;      // 128 (1 − k) + b + 0.5 − margin
  // The lanes' conversions to 32-bit integers hold the form's values: true for every
  // setting the controls accept, which keep them within a few thousand.
  bool fits_lanes;
};

LinearColour linear_colour(const ColourRule& rule) {
  const double of_luma = rule.contrast * (1.0 - rule.saturation);
  const double of_channel = rule.contrast * rule.saturation;
  const double offset = 128.0 * (1.0 - rule.contrast) + rule.brightness + 0.5;
  // Every float step of the form (a coefficient's own rounding, a product, a sum or a fused
  // multiply-add) rounds at most once by 2^-24 of a magnitude below `largest`; there are fewer
  // than sixteen of them on the way to a channel, and the rule's 64-bit result lies within
  // 1e-12 of the exact form.
  const double largest = 255.0 * (std::fabs(of_luma) + std::fabs(of_channel)) + std::fabs(offset) + 1.0;
  const double margin = 32.0 * 0x1p-24 * largest + 1e-6;
  return {static_cast<float>(of_luma * 0.299),
          static_cast<float>(of_luma * 0.587),
          static_cast<float>(of_luma * 0.114),
          static_cast<float>(of_channel),
          static_cast<float>(offset + margin),
          static_cast<float>(offset - margin),
          largest < 0x1p20};
}

void linear_row_scalar(const RowSource& source, std::uint8_t* out, std::uint32_t width, std::uint32_t from,
                       const ColourRule& rule) {
  for (std::uint32_t x = from; x < width; ++x) colour_pixel(source.pixel(width, x), out + 3 * std::size_t{x}, rule);
}

#if defined(__x86_64__)

using Lanes16 = std::array<std::int8_t, 16>;

// Byte i of the result takes channel `channel` of pixel i (of eight, backwards when
// `reversed`) from a 16-byte load (`low`) or from the 8 bytes after it; -1 leaves it empty.
Lanes16 pick_lanes(int channel, bool reversed, bool low) {
  Lanes16 lanes;
  lanes.fill(-1);
  for (int i = 0; i < 8; ++i) {
    const int at = 3 * (reversed ? 7 - i : i) + channel;
    if (low && at < 16) lanes[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(at);
    if (!low && at >= 16) lanes[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(at - 16);
  }
  return lanes;
}

// Output byte k of 24 takes channel k % 3 of pixel k / 3 from R|G (16 bytes) or from B.
Lanes16 place_lanes(bool blue, bool low) {
  Lanes16 lanes;
  for (int i = 0; i < 16; ++i) {
    const int at = low ? i : 16 + i;
    const int pixel = at / 3, channel = at % 3;
    std::int8_t lane = -1;
    if (at < 24 && blue && channel == 2) lane = static_cast<std::int8_t>(pixel);
    if (at < 24 && !blue && channel != 2) lane = static_cast<std::int8_t>(8 * channel + pixel);
    lanes[static_cast<std::size_t>(i)] = lane;
  }
  return lanes;
}

inline __m128i shuffle_lanes(const Lanes16& lanes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.data())); }

// One channel of eight pixels: its bytes, and which lanes the filter settled.
struct Channel8 {
  __m128i bytes;
  __m256i settled;
};

__attribute__((target("avx2"))) inline Channel8 channel_avx2(__m256 c, __m256 of_channel, __m256 high, __m256 low) {
  const __m256 own = _mm256_mul_ps(of_channel, c);
  const __m256i up = _mm256_cvttps_epi32(_mm256_add_ps(high, own));
  const __m256i down = _mm256_cvttps_epi32(_mm256_add_ps(low, own));
  const __m256i value = _mm256_max_epi32(up, _mm256_setzero_si256());
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1));
  return {_mm_packus_epi16(words, words), _mm256_cmpeq_epi32(up, down)};
}

__attribute__((target("avx2"))) inline __m256 widen_avx2(__m128i bytes) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

// Eight pixels: 24 bytes in, 24 bytes out. `mirror` reads the eight source pixels backwards.
__attribute__((target("avx2"))) std::uint32_t linear_row_avx2(const RowSource& source, std::uint8_t* out,
                                                              std::uint32_t width, const LinearColour& f,
                                                              const ColourRule& rule) {
  const bool rev = source.mirror;
  const __m128i r_lo = shuffle_lanes(pick_lanes(0, rev, true)), r_hi = shuffle_lanes(pick_lanes(0, rev, false));
  const __m128i g_lo = shuffle_lanes(pick_lanes(1, rev, true)), g_hi = shuffle_lanes(pick_lanes(1, rev, false));
  const __m128i b_lo = shuffle_lanes(pick_lanes(2, rev, true)), b_hi = shuffle_lanes(pick_lanes(2, rev, false));
  const __m128i rg_first = shuffle_lanes(place_lanes(false, true)), b_first = shuffle_lanes(place_lanes(true, true));
  const __m128i rg_second = shuffle_lanes(place_lanes(false, false)), b_second = shuffle_lanes(place_lanes(true, false));

  const __m256 of_r = _mm256_set1_ps(f.of_r), of_g = _mm256_set1_ps(f.of_g), of_b = _mm256_set1_ps(f.of_b);
  const __m256 of_channel = _mm256_set1_ps(f.of_channel);
  const __m256 upper = _mm256_set1_ps(f.upper_offset), lower = _mm256_set1_ps(f.lower_offset);
  std::uint32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const std::uint8_t* in = source.mirror ? source.row + 3 * static_cast<std::size_t>(width - 8 - x)
                                           : source.row + 3 * static_cast<std::size_t>(x);
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i r8 = _mm_or_si128(_mm_shuffle_epi8(first, r_lo), _mm_shuffle_epi8(second, r_hi));
    const __m128i g8 = _mm_or_si128(_mm_shuffle_epi8(first, g_lo), _mm_shuffle_epi8(second, g_hi));
    const __m128i b8 = _mm_or_si128(_mm_shuffle_epi8(first, b_lo), _mm_shuffle_epi8(second, b_hi));
    const __m256 r = widen_avx2(r8), g = widen_avx2(g8), b = widen_avx2(b8);
    const __m256 shared =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(of_r, r), _mm256_mul_ps(of_g, g)), _mm256_mul_ps(of_b, b));
    const __m256 high = _mm256_add_ps(shared, upper), low = _mm256_add_ps(shared, lower);
    const Channel8 cr = channel_avx2(r, of_channel, high, low);
    const Channel8 cg = channel_avx2(g, of_channel, high, low);
    const Channel8 cb = channel_avx2(b, of_channel, high, low);
    const __m256i settled = _mm256_and_si256(_mm256_and_si256(cr.settled, cg.settled), cb.settled);
    const __m128i out_r = cr.bytes, out_g = cg.bytes, out_b = cb.bytes;
    const __m128i rg = _mm_unpacklo_epi64(out_r, out_g);
    unsigned unsettled = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(settled))) & 0xFFu;
    // The block's own pixels for the lanes the rule decides: in place, the stores overwrite them.
    std::uint8_t original[32];
    if (unsettled != 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(original), first);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(original + 16), second);
    }
    std::uint8_t* dst = out + 3 * static_cast<std::size_t>(x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_or_si128(_mm_shuffle_epi8(rg, rg_first), _mm_shuffle_epi8(out_b, b_first)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16),
                     _mm_or_si128(_mm_shuffle_epi8(rg, rg_second), _mm_shuffle_epi8(out_b, b_second)));
    while (unsettled != 0) {
      const unsigned lane = static_cast<unsigned>(__builtin_ctz(unsettled));
      unsettled &= unsettled - 1;
      colour_pixel(original + 3 * (source.mirror ? 7 - lane : lane), dst + 3 * lane, rule);
    }
  }
  return x;
}

#define KESTRUM_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512dq")))

// Sixteen pixels: 48 bytes in, 48 bytes out.
KESTRUM_AVX512 __m512i byte_lanes(const std::uint8_t (&lanes)[64]) { return _mm512_loadu_si512(lanes); }

// One channel of sixteen pixels: t = v + 0.5 + margin of the rule's value v, a little above it
// and within twice the margin; its byte (truncated, so 0 for a negative value) is the rule's
// when no integer lies within twice the margin below t, and `settled` keeps those lanes.
KESTRUM_AVX512 inline __m512i channel_avx512(__m512 c, __m512 of_channel, __m512 high, __m512 band,
                                            __mmask16& settled) {
  const __m512 t = _mm512_fmadd_ps(of_channel, c, high);
  // t minus its floor, exactly.
  const __m512 above_integer = _mm512_reduce_ps(t, _MM_FROUND_TO_NEG_INF);
  settled = _mm512_mask_cmp_ps_mask(settled, above_integer, band, _CMP_GE_OQ);
  return _mm512_cvttps_epi32(t);
}

// Sixteen pixels: 48 bytes in, 48 bytes out, also in place (`out` the source row itself). A
// full 64-byte load is used where the buffer goes on that far, and a full store where another
// block follows, which rewrites the 16 bytes after this one.
KESTRUM_AVX512 std::uint32_t linear_row_avx512(const RowSource& source, std::uint8_t* out, std::uint32_t width,
                                               const LinearColour& f, const ColourRule& rule,
                                               const std::uint8_t* source_end) {
  // Each channel's byte lands in the low byte of a 32-bit lane whose upper bytes are those of
  // the float 2^23 (0x4B000000), so the lane reads as 2^23 + the byte: no conversion needed.
  std::uint8_t picks[3][64] = {};
  std::uint8_t exponent[64] = {};
  exponent[1] = 0x4B;
  std::uint8_t interleave[64] = {};
  for (int i = 0; i < 16; ++i) {
    const int pixel = source.mirror ? 15 - i : i;
    for (int c = 0; c < 3; ++c) {
      picks[c][4 * i] = static_cast<std::uint8_t>(3 * pixel + c);
      picks[c][4 * i + 1] = 64;  // byte 0 of `exponent`
      picks[c][4 * i + 2] = 64;
      picks[c][4 * i + 3] = 65;  // 0x4B
    }
  }
  // After the two saturating packs, lane L of 16 bytes holds R, G and B of pixels 4L .. 4L + 3.
  for (int k = 0; k < 48; ++k) {
    const int pixel = k / 3, channel = k % 3;
    interleave[k] = static_cast<std::uint8_t>(16 * (pixel / 4) + 4 * channel + pixel % 4);
  }
  const __m512i pick_r = byte_lanes(picks[0]), pick_g = byte_lanes(picks[1]), pick_b = byte_lanes(picks[2]);
  const __m512i high_bytes = byte_lanes(exponent);
  const __m512i weave = byte_lanes(interleave);
  const __mmask64 bytes48 = (std::uint64_t{1} << 48) - 1;
  const __m512 two_to_23 = _mm512_set1_ps(0x1p23f);

  const __m512 of_r = _mm512_set1_ps(f.of_r), of_g = _mm512_set1_ps(f.of_g), of_b = _mm512_set1_ps(f.of_b);
  const __m512 of_channel = _mm512_set1_ps(f.of_channel);
  const __m512 upper = _mm512_set1_ps(f.upper_offset);
  const __m512 band = _mm512_set1_ps(f.upper_offset - f.lower_offset);
  const auto load = [&](std::uint32_t at) KESTRUM_AVX512 {
    const std::uint8_t* in = source.mirror ? source.row + 3 * static_cast<std::size_t>(width - 16 - at)
                                           : source.row + 3 * static_cast<std::size_t>(at);
    return source_end - in >= 64 ? _mm512_loadu_si512(in) : _mm512_maskz_loadu_epi8(bytes48, in);
  };
  // Each block is loaded before the block ahead of it is stored: in place, a store reaches 16
  // bytes into the next block, which is then already in its register (and a load overlapping a
  // store still in flight would wait for it).
  std::uint32_t x = 0;
  __m512i ahead = width >= 16 ? load(0) : _mm512_setzero_si512();
  for (; x + 16 <= width; x += 16) {
    const __m512i pixels = ahead;
    if (x + 32 <= width) ahead = load(x + 16);
    const auto widen = [&](__m512i pick) KESTRUM_AVX512 {
      return _mm512_sub_ps(_mm512_castsi512_ps(_mm512_permutex2var_epi8(pixels, pick, high_bytes)), two_to_23);
    };
    const __m512 r = widen(pick_r), g = widen(pick_g), b = widen(pick_b);
    const __m512 high = _mm512_fmadd_ps(of_r, r, _mm512_fmadd_ps(of_g, g, _mm512_fmadd_ps(of_b, b, upper)));
    __mmask16 settled = 0xFFFF;
    const __m512i out_r = channel_avx512(r, of_channel, high, band, settled);
    const __m512i out_g = channel_avx512(g, of_channel, high, band, settled);
    const __m512i out_b = channel_avx512(b, of_channel, high, band, settled);
    // Signed saturation to 0 … 65535, then to 0 … 255: negative values become 0 and large ones 255.
    const __m512i packed = _mm512_packus_epi16(_mm512_packus_epi32(out_r, out_g),
                                               _mm512_packus_epi32(out_b, _mm512_setzero_si512()));
    const __m512i woven = _mm512_permutexvar_epi8(weave, packed);
    unsigned rest = static_cast<unsigned>(~settled) & 0xFFFFu;
    // The block's own pixels for the lanes the rule decides: in place, the store overwrites them.
    std::uint8_t original[64];
    if (rest != 0) _mm512_storeu_si512(original, pixels);
    std::uint8_t* dst = out + 3 * static_cast<std::size_t>(x);
    if (x + 32 <= width) {
      _mm512_storeu_si512(dst, woven);
    } else {
      _mm512_mask_storeu_epi8(dst, bytes48, woven);  // what follows is read after this store
    }
    while (rest != 0) {
      const unsigned lane = static_cast<unsigned>(__builtin_ctz(rest));
      rest &= rest - 1;
      colour_pixel(original + 3 * (source.mirror ? 15 - lane : lane), dst + 3 * lane, rule);
    }
  }
  return x;
}

// The table in four 64-byte registers: the low seven bits of a byte pick within a pair, the
// high bit picks the pair.
KESTRUM_AVX512 inline __m512i map_bytes_avx512(__m512i bytes, __m512i t0, __m512i t1, __m512i t2, __m512i t3) {
  const __m512i low = _mm512_permutex2var_epi8(t0, bytes, t1);
  const __m512i high = _mm512_permutex2var_epi8(t2, bytes, t3);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high);
}

KESTRUM_AVX512 void table_row_avx512(const RowSource& source, std::uint8_t* out, std::uint32_t width,
                                     const ByteTable& table) {
  const __m512i t0 = _mm512_loadu_si512(table.data()), t1 = _mm512_loadu_si512(table.data() + 64);
  const __m512i t2 = _mm512_loadu_si512(table.data() + 128), t3 = _mm512_loadu_si512(table.data() + 192);
  const std::size_t count = 3 * static_cast<std::size_t>(width);
  if (!source.mirror) {
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) _mm512_storeu_si512(out + i, map_bytes_avx512(_mm512_loadu_si512(source.row + i), t0, t1, t2, t3));
    const __mmask64 rest = (std::uint64_t{1} << (count - i)) - 1;
    _mm512_mask_storeu_epi8(out + i, rest, map_bytes_avx512(_mm512_maskz_loadu_epi8(rest, source.row + i), t0, t1, t2, t3));
    return;
  }
  // Sixteen pixels backwards per step.
  std::uint8_t reverse[64] = {};
  for (int k = 0; k < 48; ++k) reverse[k] = static_cast<std::uint8_t>(3 * (15 - k / 3) + k % 3);
  const __m512i backwards = byte_lanes(reverse);
  const __mmask64 bytes48 = (std::uint64_t{1} << 48) - 1;
  std::uint32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m512i pixels = _mm512_maskz_loadu_epi8(bytes48, source.row + 3 * static_cast<std::size_t>(width - 16 - x));
    _mm512_mask_storeu_epi8(out + 3 * static_cast<std::size_t>(x), bytes48,
                            map_bytes_avx512(_mm512_permutexvar_epi8(backwards, pixels), t0, t1, t2, t3));
  }
  for (; x < width; ++x) {
    const std::uint8_t* in = source.pixel(width, x);
    std::uint8_t* o = out + 3 * static_cast<std::size_t>(x);
    o[0] = table[in[0]];
    o[1] = table[in[1]];
    o[2] = table[in[2]];
  }
}

#undef KESTRUM_AVX512

#endif

}  // namespace

void adjust_frame(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                  const SoftwareControls& state, SimdLevel level) {
  if (pixels.empty() || width == 0 || height == 0 || state.neutral()) return;
  const std::size_t row_bytes = std::size_t{width} * 3;
  // The frame is adjusted where it lies and no second frame is written. Where mirror or flip
  // move pixels, each output row is made from a copy of its source row taken just before (with
  // flip, both rows of a pair are copied first); the copies are a row each and stay in the
  // first-level cache, and their slack lets the widest path load whole registers.
  std::vector<std::uint8_t> copies(2 * (row_bytes + 64));
  std::uint8_t* const first = copies.data();
  std::uint8_t* const second = first + row_bytes + 64;
  const auto each_row = [&](const auto& make_row) {
    const auto row = [&](std::uint32_t y) { return pixels.data() + row_bytes * y; };
    if (!state.flip && !state.mirror) {
      // Every path has read the pixels a store overwrites before that store: no copy needed.
      for (std::uint32_t y = 0; y < height; ++y) make_row(RowSource{row(y), false}, row(y));
      return;
    }
    if (!state.flip) {
      for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(first, row(y), row_bytes);
        make_row(RowSource{first, state.mirror}, row(y));
      }
      return;
    }
    for (std::uint32_t top = 0; 2 * std::uint64_t{top} < height; ++top) {
      const std::uint32_t bottom = height - 1 - top;
      std::memcpy(first, row(top), row_bytes);
      if (bottom == top) {
        make_row(RowSource{first, state.mirror}, row(top));
        continue;
      }
      std::memcpy(second, row(bottom), row_bytes);
      make_row(RowSource{second, state.mirror}, row(top));
      make_row(RowSource{first, state.mirror}, row(bottom));
    }
  };

  if (state.colour_neutral() && !state.mirror) {
    each_row([&](const RowSource& from, std::uint8_t* out) { std::memcpy(out, from.row, row_bytes); });
    return;
  }

  const ColourRule rule{state.saturation, state.contrast, state.brightness};
  // At neutral colour settings the table is the identity, and the mirror alone takes its path.
  if (state.saturation == 1) {
    const ByteTable table = channel_table(rule);
    each_row([&](const RowSource& from, std::uint8_t* out) {
#if defined(__x86_64__)
      if (domain::allows_avx512(level)) {
        table_row_avx512(from, out, width, table);
        return;
      }
#endif
      table_row_scalar(from, out, width, table);
    });
    return;
  }

  const LinearColour linear = linear_colour(rule);
  each_row([&](const RowSource& from, std::uint8_t* out) {
    std::uint32_t done = 0;
#if defined(__x86_64__)
    if (linear.fits_lanes && domain::allows_avx512(level)) {
      // A row copy has its slack; in place the frame ends where it ends.
      const std::uint8_t* source_end = from.row == out ? pixels.data() + pixels.size() : from.row + row_bytes + 64;
      done = linear_row_avx512(from, out, width, linear, rule, source_end);
    } else if (linear.fits_lanes && domain::allows_avx2(level)) {
      done = linear_row_avx2(from, out, width, linear, rule);
    }
#else
    (void)level;
#endif
    linear_row_scalar(from, out, width, done, rule);
  });
}

}  // namespace kestrum::application
