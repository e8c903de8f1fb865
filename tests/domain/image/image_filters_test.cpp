/*
 * Checks the image filters byte by byte, against hand-worked values and against slow reference
 * filters kept here. Noise planes from fixed seeds go through both a filter and its reference, and
 * the two outputs must be equal, with no tolerance. The references rely on mirror_index for pixels
 * beyond the border, so its own table test backs up the blur tests: a wrong mirror would make the
 * references wrong too. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "domain/image/check_rgb_frame_size.hpp"
#include "domain/image/extract_roi_plane.hpp"
#include "domain/image/gaussian_blur5.hpp"
#include "domain/image/mirror_index.hpp"
#include "domain/image/round_to_byte.hpp"
#include "domain/image/rgb_to_grey.hpp"
#include "domain/image/smooth_binomial3x3.hpp"
#include "domain/image/sobel.hpp"
#include "domain/image/weighted_rgb_sum.hpp"

namespace kestrum::domain {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The C++ standard fixes the output of mt19937, and taking the low eight bits avoids the library
// distributions, whose results may differ between implementations. The same seed therefore gives
// the same bytes on every platform.
Bytes seeded_noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng() & 0xFF);
  return out;
}

// The 3 × 3 kernel read directly from its definition, for comparison with the separable form.
Bytes binomial_reference(const Bytes& p, std::uint32_t w, std::uint32_t h) {
  static constexpr int k[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  Bytes out(p.size());
  // Signed 64-bit coordinates let y + dy and x + dx reach −1 at the border; in the unsigned type
  // of w and h that step would wrap to a huge index before mirror_index saw it.
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      unsigned sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          sum += k[dy + 1][dx + 1] * p[mirror_index(y + dy, h) * w + mirror_index(x + dx, w)];
        }
      }
      // The weights add up to 16, so the shift by 4 divides by their sum and the 8 rounds halves
      // up. The largest sum is 16 × 255 = 4080, and (4080 + 8) >> 4 is 255, so the cast loses
      // nothing.
      out[y * w + x] = static_cast<std::uint8_t>((sum + 8) >> 4);
    }
  }
  return out;
}

TEST(RgbFrameSize, RefusesWrongLengthAsRecoverableAndOverflowAsNot) {
  const auto wrong = check_rgb_frame_size(11, 2, 2);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code, "invalid_rgb_frame");
  EXPECT_EQ(wrong.error().message, "Expected 12 RGB bytes, received 11.");
  EXPECT_TRUE(wrong.error().recoverable);

  // The two sides multiply to just under 2^64, which still fits in 64 bits; the factor 3 for the
  // channels is what goes over.
  const auto overflow = check_rgb_frame_size(0, 0xFFFFFFFFu, 0xFFFFFFFFu);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().message, "Invalid RGB frame dimensions.");
  EXPECT_FALSE(overflow.error().recoverable);

  EXPECT_TRUE(check_rgb_frame_size(12, 2, 2));
  EXPECT_TRUE(check_rgb_frame_size(0, 0, 7));
}

TEST(GreyConversion, WorkedPixels) {
  struct Case {
    std::uint8_t r, g, b, grey, luma;
  };
  const Case cases[] = {{255, 0, 0, 76, 76},  {0, 255, 0, 149, 150},     {0, 0, 255, 28, 29},
                        {10, 20, 30, 18, 18}, {255, 255, 255, 255, 255}, {0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    const Bytes rgb{c.r, c.g, c.b};
    EXPECT_EQ(rgb_to_grey(rgb), Bytes{c.grey}) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(rgb_to_luma(rgb), Bytes{c.luma}) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(GreyConversion, IgnoresTrailingIncompletePixel) {
  EXPECT_EQ(rgb_to_grey(Bytes{255, 0, 0, 0, 255, 0, 9}), (Bytes{76, 149}));
}

// Lengths around the vector widths catch a SIMD path that reads or writes past its group.
TEST(GreyConversion, VectorPathsMatchThePerPixelFormula) {
  for (std::size_t pixels : {0u, 1u, 5u, 15u, 16u, 17u, 31u, 32u, 33u, 34u, 35u, 63u, 64u, 65u, 1000u, 4097u}) {
    // The extra pixels % 3 bytes leave an incomplete pixel at the end: 5 pixels give 15 + 2 = 17
    // bytes, and the output must still hold 5 values.
    const Bytes rgb = seeded_noise(pixels * 3 + pixels % 3, static_cast<std::uint32_t>(pixels));
    const Bytes grey = rgb_to_grey(rgb);
    const Bytes luma = rgb_to_luma(rgb);
    ASSERT_EQ(grey.size(), pixels);
    ASSERT_EQ(luma.size(), pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
      ASSERT_EQ(grey[i], grey_of_pixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])) << pixels << " at " << i;
      ASSERT_EQ(luma[i], luma_of_pixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])) << pixels << " at " << i;
    }
    // These weights add up to 16384 = 2^14, so white stays 255. Pure green gives (9617 × 255 +
    // 8192) >> 14 = 150, as in the worked pixels.
    const RgbWeights luma_weights{4899, 9617, 1868, 8192, 14};
    EXPECT_EQ(weighted_rgb_sum(rgb, luma_weights, RgbKernel::ssse3), luma) << pixels;
    EXPECT_EQ(weighted_rgb_sum(rgb, luma_weights, RgbKernel::scalar), luma) << pixels;
  }
}

TEST(MirrorIndex, ReflectsWithoutRepeatingTheEdge) {
  struct Case {
    std::int64_t index, length, expected;
  };
  // Past the end, index i lands on 2 × (length − 1) − i: 10 in 10 gives 18 − 10 = 8, and 4 in 3
  // gives 4 − 4 = 0. Length 1 has nothing to reflect onto, so both neighbours give 0.
  const Case cases[] = {{-1, 10, 1}, {-2, 10, 2}, {10, 10, 8}, {11, 10, 7}, {-2, 3, 2},
                        {4, 3, 0},   {-1, 2, 1},  {2, 2, 0},   {-1, 1, 0},  {1, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(mirror_index(c.index, c.length), c.expected) << c.index << " in " << c.length;
  }
}

TEST(Binomial3x3, MatchesTheKernelDefinitionOnEveryShape) {
  const std::pair<std::uint32_t, std::uint32_t> shapes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 7},
                                                            {16, 3}, {17, 4}, {33, 9}, {64, 2}, {100, 37}};
  for (auto [w, h] : shapes) {
    const Bytes plane = seeded_noise(std::size_t{w} * h, w * 131 + h);
    EXPECT_EQ(smooth_binomial3x3(plane, w, h), binomial_reference(plane, w, h)) << w << " x " << h;
  }
}

TEST(Binomial3x3, WidthOneReadsThePixelItselfSideways) {
  // (4 × up + 8 × centre + 4 × down + 8) >> 4 in the middle row.
  const Bytes plane{10, 100, 40};
  // With both side neighbours mirrored onto the pixel itself, the weights of each row collapse to
  // their sum: 4, 8 and 4. Here that is (40 + 800 + 160 + 8) >> 4 = 63.
  const Bytes out = smooth_binomial3x3(plane, 1, 3);
  EXPECT_EQ(out[1], (4 * 10 + 8 * 100 + 4 * 40 + 8) >> 4);
}

TEST(Binomial3x3, FlatPlaneStaysFlat) {
  const Bytes plane(40 * 9, 201);
  EXPECT_EQ(smooth_binomial3x3(plane, 40, 9), plane);
}

TEST(ExtractRoiPlane, CopiesRowsAndSmoothsOnlyInsideTheRoi) {
  Bytes plane(10 * 8);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i);
  const Bytes copy = extract_roi_plane(plane, 10, model::Roi{2, 3, 4, 2}, false);
  EXPECT_EQ(copy, (Bytes{32, 33, 34, 35, 42, 43, 44, 45}));

  // A ROI of width 1 is returned unsmoothed even when smoothing is asked for.
  EXPECT_EQ(extract_roi_plane(plane, 10, model::Roi{5, 0, 1, 8}, true),
            (Bytes{5, 15, 25, 35, 45, 55, 65, 75}));

  // The smoothing sees the ROI's own pixels: a flat 5 × 5 ROI inside a noisy frame stays flat.
  Bytes noisy = seeded_noise(20 * 20, 7);
  for (std::size_t y = 4; y < 9; ++y)
    for (std::size_t x = 6; x < 11; ++x) noisy[y * 20 + x] = 90;
  EXPECT_EQ(extract_roi_plane(noisy, 20, model::Roi{6, 4, 5, 5}, true), Bytes(25, 90));

  const Bytes roi = extract_roi_plane(noisy, 20, model::Roi{3, 2, 9, 7}, false);
  // Equal bytes mean the mirroring happens at the ROI's edge and not at the frame's; the noise
  // around this ROI would otherwise show up in its border pixels.
  EXPECT_EQ(extract_roi_plane(noisy, 20, model::Roi{3, 2, 9, 7}, true), smooth_binomial3x3(roi, 9, 7));
}

// The two passes written from their definition: products summed from offset −2, no rounding
// between the passes, ties to even at the end.
Bytes gaussian_reference(const Bytes& p, std::uint32_t w, std::uint32_t h) {
  const double k[5] = {0.08562916395501295, 0.2426675962986938, 0.3434064794925865, 0.2426675962986938,
                       0.08562916395501295};
  std::vector<double> horizontal(p.size());
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      double sum = 0.0;
      // Floating-point addition is not associative, so the order of the sum is part of the
      // definition: another order can change the last bits and tip a value close to a tie.
      for (int d = -2; d <= 2; ++d) sum = sum + k[d + 2] * p[y * w + mirror_index(x + d, w)];
      horizontal[y * w + x] = sum;
    }
  Bytes out(p.size());
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      double sum = 0.0;
      for (int d = -2; d <= 2; ++d) sum = sum + k[d + 2] * horizontal[mirror_index(y + d, h) * w + x];
      // nearbyint follows the current rounding mode, ties to even by default. The clamp has to
      // come before the cast, since converting a double outside the byte's range is undefined
      // behaviour.
      out[y * w + x] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(sum), 0.0, 255.0));
    }
  return out;
}

TEST(GaussianBlur5, MatchesTheTwoPassDefinitionOnEveryShape) {
  // No side is below 3: smaller planes are copied unblurred, while the reference would still blur
  // them.
  const std::pair<std::uint32_t, std::uint32_t> shapes[] = {{3, 3}, {3, 8}, {4, 4}, {5, 3}, {17, 11}, {64, 20}};
  for (auto [w, h] : shapes) {
    const Bytes plane = seeded_noise(std::size_t{w} * h, w * 7 + h);
    EXPECT_EQ(gaussian_blur5(plane, w, h), gaussian_reference(plane, w, h)) << w << " x " << h;
  }
}

// Widths around the vector widths, each instruction set forced in turn.
TEST(GaussianBlur5, EveryInstructionSetGivesTheDefinitionsBytes) {
  const std::pair<std::uint32_t, std::uint32_t> shapes[] = {{3, 5}, {6, 3}, {7, 4}, {9, 9}, {31, 6}, {130, 7}};
  for (auto [w, h] : shapes) {
    const Bytes plane = seeded_noise(std::size_t{w} * h, w * 13 + h);
    const Bytes expected = gaussian_reference(plane, w, h);
    for (GaussianKernel kernel : {GaussianKernel::best, GaussianKernel::sse2, GaussianKernel::scalar}) {
      EXPECT_EQ(gaussian_blur5(plane, w, h, kernel), expected) << w << " x " << h << " kernel " << int(kernel);
    }
  }
}

TEST(GaussianBlur5, PlanesOfSideTwoOrLessAreCopied) {
  const Bytes ten = seeded_noise(10, 3);
  EXPECT_EQ(gaussian_blur5(ten, 2, 5), ten);
  EXPECT_EQ(gaussian_blur5(ten, 5, 2), ten);
  EXPECT_EQ(gaussian_blur5(Bytes{1, 2, 3}, 1, 3), (Bytes{1, 2, 3}));
}

TEST(GaussianBlur5, ThreeByThreeMirrorsTheFarOffsetsOntoTheOppositeBorder) {
  Bytes dot(9, 0);
  dot[0] = 255;  // top-left corner: offset +2 from column 0 reads column 2, offset -2 reads column 2
  // The far corner weighs the dot at offset −2 and again at the mirrored +2 on each axis: (2 ×
  // 0.0856)² × 255 is about 7.48, stored as 7.
  const Bytes out = gaussian_blur5(dot, 3, 3);
  EXPECT_EQ(out, gaussian_reference(dot, 3, 3));
  EXPECT_NE(out[8], 0);  // the far corner sees the dot through the mirrored ±2 offsets
}

TEST(RoundToByte, TiesGoToEven) {
  struct Case {
    double value;
    std::uint8_t expected;
  };
  // Rounding halves up would give 127 for 126.5 and 1 for 0.5. The 255.6 has to stop at 255, as
  // 256 does not fit in a byte.
  const Case cases[] = {{126.5, 126}, {127.5, 128}, {0.5, 0}, {1.5, 2}, {126.49999999999999, 126},
                        {254.5, 254}, {255.4, 255}, {255.6, 255}, {0.0, 0}};
  for (const Case& c : cases) EXPECT_EQ(round_to_byte_ties_even(c.value), c.expected) << c.value;
}

TEST(Sobel, VerticalStepGivesFullGradientOnBothSidesOfTheEdge) {
  const std::uint32_t w = 10, h = 6;
  Bytes plane(w * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) plane[y * w + x] = x >= 5 ? 255 : 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // One side column is 255 and the other 0, with weights 1 + 2 + 1, so the gradient is 4 × 255
      // = 1020. The outer rows expect it too, as a row mirrored from inside holds the same step.
      const double expected = (x == 4 || x == 5) ? 1020.0 : 0.0;
      EXPECT_EQ(sobel_x(plane, w, h, x, y), expected) << x << "," << y;
      EXPECT_EQ(sobel_y(plane, w, h, x, y), 0.0) << x << "," << y;
    }
  }
}

TEST(Sobel, BorderRowsAndThinPlanesGiveZero) {
  // Mirroring sideways would give 4 × (100 − 0) = 400 for sobel_y at y = 1; the expected 0 makes a
  // plane one pixel wide a case of its own.
  const Bytes column{0, 50, 100, 150};
  for (std::uint32_t y = 0; y < 4; ++y) {
    EXPECT_EQ(sobel_x(column, 1, 4, 0, y), 0.0);
    EXPECT_EQ(sobel_y(column, 1, 4, 0, y), 0.0);
  }
  Bytes ramp(5 * 5);
  for (std::uint32_t y = 0; y < 5; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) ramp[y * 5 + x] = static_cast<std::uint8_t>(10 * y);
  EXPECT_EQ(sobel_y(ramp, 5, 5, 2, 0), 0.0);
  EXPECT_EQ(sobel_y(ramp, 5, 5, 2, 4), 0.0);
  // The rows above and below hold 10 and 30, so 4 × (30 − 10) = 80. At rows 0 and 4 both
  // neighbours are the same mirrored row and cancel out.
  EXPECT_EQ(sobel_y(ramp, 5, 5, 2, 2), 80.0);
}

}  // namespace
}  // namespace kestrum::domain
