/*
 * Runs evaluate_brightness_rule on small synthetic grey frames and checks both the measured result
 * and the errors it reports. One helper fills a frame with a single value and another overwrites
 * chosen pixels, so the affected share and the average can be worked out by hand. The first three
 * tests follow accepted input through status, counts and message text; the last feeds rejected
 * input and compares error code, message and recoverable flag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "domain/brightness/evaluate_brightness_rule.hpp"

namespace kestrum::domain {
namespace {

std::vector<std::uint8_t> grey_frame(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
  // Widening w first makes the whole product std::size_t, so it cannot wrap in 32 bits.
  return std::vector<std::uint8_t>(std::size_t{w} * h * 3, value);
}

// Writing the same value to all three channels makes the brightness v under any channel weighting
// that sums to one. Nothing is bounds-checked: x must be below w and y must lie inside the frame.
void set_pixel(std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t x, std::uint32_t y, std::uint8_t v) {
  std::uint8_t* p = rgb.data() + (std::size_t{y} * w + x) * 3;
  p[0] = p[1] = p[2] = v;
}

TEST(BrightnessRule, QuarterOutsideTheBandAtTheLimitIsOk) {
  // 10 × 10 ROI at (2, 3): 25 pixels of grey 0, 75 of grey 128.
  const std::uint32_t w = 20, h = 16;
  // The surround of 255 is itself outside the band 10–250, so a pixel read from beyond the ROI
  // would change both the count and the average.
  auto rgb = grey_frame(w, h, 255);
  // i % 10 is the column and i / 10 the row, so the dark pixels fill two rows and half of the
  // third. The average is 75 × 128 / 100 = 96.
  for (std::uint32_t i = 0; i < 100; ++i) set_pixel(rgb, w, 2 + i % 10, 3 + i / 10, i < 25 ? 0 : 128);
  const auto result = evaluate_brightness_rule(rgb, w, h, {2, 3, 10, 10}, {10, 250, 25.0});
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->mode, model::RoiEvaluationMode::BrightnessRange);
  EXPECT_EQ(result->status, "ok");
  EXPECT_EQ(result->difference_percent, 25.0);
  EXPECT_EQ(result->threshold_percent, 25.0);
  EXPECT_EQ(result->affected_pixels, 25u);
  EXPECT_EQ(result->inspected_pixels, 100u);
  EXPECT_EQ(result->average_brightness, 96.0);
  EXPECT_EQ(result->message, "25.00% of ROI pixels are outside brightness 10–250; average brightness is 96.0.");
  EXPECT_EQ(result->roi, (model::Roi{2, 3, 10, 10}));
}

TEST(BrightnessRule, BandLimitsBelongToTheAllowedBand) {
  const auto rgb = grey_frame(8, 8, 128);
  // A band one value wide with a limit of 0 turns "ng" if either end is treated as exclusive.
  const auto result = evaluate_brightness_rule(rgb, 8, 8, {0, 0, 8, 8}, {128, 128, 0.0});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, "ok");
  EXPECT_EQ(result->affected_pixels, 0u);
  EXPECT_EQ(result->message, "0.00% of ROI pixels are outside brightness 128–128; average brightness is 128.0.");
}

TEST(BrightnessRule, ZeroLimitWithOneAffectedPixelIsNg) {
  auto rgb = grey_frame(8, 8, 128);
  // Pixel (7, 7) is the last one of the ROI, since 1 + 7 − 1 = 7; a loop that stops one short
  // would miss it.
  set_pixel(rgb, 8, 7, 7, 3);
  const auto result = evaluate_brightness_rule(rgb, 8, 8, {1, 1, 7, 7}, {10, 250, 0.0});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, "ng");
  EXPECT_EQ(result->affected_pixels, 1u);
  // 1 / 49 × 100 = 2.0408…; the average (48 × 128 + 3) / 49 = 125.448…
  EXPECT_EQ(result->message, "2.04% of ROI pixels are outside brightness 10–250; average brightness is 125.4.");
}

TEST(BrightnessRule, ChecksInOrder) {
  const auto rgb = grey_frame(8, 8, 128);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<std::uint8_t> frame;
    std::uint32_t w, h;
    model::Roi roi;
    model::BrightnessInspectionSettings settings;
    const char* code;
    const char* message;
    bool recoverable;
  };
  // The first row breaks ROI, range and limit together and the second breaks range and limit, so
  // the expected code shows which check comes first. NaN has its own row because it compares false
  // with everything and would slip past a test for below 0 or above 100.
  const Case cases[] = {
      {rgb, 8, 8, {5, 5, 5, 5}, {200, 100, nan}, "roi_out_of_bounds", "ROI must stay inside the 8 × 8 frame.", true},
      {rgb, 8, 8, {0, 0, 5, 5}, {200, 100, nan}, "invalid_brightness_range",
       "Minimum brightness cannot exceed maximum brightness.", true},
      {rgb, 8, 8, {0, 0, 5, 5}, {0, 255, 100.5}, "invalid_brightness_threshold",
       "Maximum affected pixels must be between 0% and 100%.", true},
      {rgb, 8, 8, {0, 0, 5, 5}, {0, 255, nan}, "invalid_brightness_threshold",
       "Maximum affected pixels must be between 0% and 100%.", true},
      {rgb, 8, 8, {0, 0, 5, 5}, {0, 255, -0.1}, "invalid_brightness_threshold",
       "Maximum affected pixels must be between 0% and 100%.", true},
      {{}, 0xFFFFFFFFu, 0xFFFFFFFFu, {0, 0, 5, 5}, {0, 255, 5}, "invalid_rgb_frame",
       "The RGB frame dimensions exceed the supported memory range.", false},
      {std::vector<std::uint8_t>(191), 8, 8, {0, 0, 5, 5}, {0, 255, 5}, "invalid_rgb_frame",
       "Expected 192 RGB bytes for a 8 × 8 frame, received 191.", true},
  };
  for (const Case& c : cases) {
    const auto result = evaluate_brightness_rule(c.frame, c.w, c.h, c.roi, c.settings);
    // error() may be read only on a failed result, so the test stops here if the call succeeded.
    ASSERT_FALSE(result) << c.code;
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(result.error().recoverable, c.recoverable);
  }
}

}  // namespace
}  // namespace kestrum::domain
