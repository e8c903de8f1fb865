// The synthetic frames: painted pixels of phase 0, the scan line positions, the defect count
// and that every frame encodes to a 1280 × 720 JPEG.
#include <gtest/gtest.h>

#include "app/frame_source/synthetic_source.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"

namespace kestrum::app {
namespace {

// Rows are read as packed, with three bytes per pixel and no padding between them, so in a frame
// 1280 wide the pixel (5, 5) starts at byte (5 * 1280 + 5) * 3 = 19215. There is no bounds check:
// the caller must keep x and y inside the frame.
std::array<int, 3> pixel(const model::RgbFrame& f, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = f.bytes.data() + (std::size_t{y} * f.width + x) * 3;
  return {p[0], p[1], p[2]};
}

TEST(SyntheticFrames, PhaseZeroPaintsTheKnownPixels) {
  const auto f = render_synthetic_pixels(0);
  struct Case {
    std::uint32_t x, y;
    std::array<int, 3> rgb;
  };
  // On row 300 the trail lies to the left of the line, and its green value rises from 17 at column
  // 228 to 59 at column 234. The comparison is exact, so a change in blending or rounding by a
  // single step fails here.
  const Case cases[] = {
      {235, 300, {77, 224, 202}},   // scan line
      {236, 300, {77, 224, 202}},
      {228, 300, {14, 17, 17}},     // far end of the trail
      {234, 300, {14, 59, 59}},     // trail next to the line
      {450, 360, {85, 203, 190}},   // bore centre mark
      {820, 355, {235, 91, 58}},    // defect
      {640, 320, {97, 111, 117}},   // grid crossing under the pad
      {5, 5, {9, 16, 24}},          // background, m clamped to 18
      {81, 1, {9, 16, 24}},
      {80, 5, {23, 39, 49}},        // grid line
      {270, 170, {12, 18, 21}},     // mounting hole
      {812, 347, {255, 160, 111}},  // glint
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(pixel(f, c.x, c.y), c.rgb);
  }
}

TEST(SyntheticFrames, TheScanLineMovesWithThePhase) {
  // Neighbouring entries are 104 columns apart for 8 phases, which makes 13 columns per phase:
  // phase 8 puts the line at 235 + 8 * 13 = 339. A change of that speed needs new numbers here.
  const std::uint32_t columns[] = {235, 339, 443, 547, 651, 755, 859, 963};
  for (std::uint32_t i = 0; i < 8; ++i) {
    const auto f = render_synthetic_pixels(i * 8);
    EXPECT_EQ(pixel(f, columns[i], 400), (std::array<int, 3>{77, 224, 202})) << i;
    // The second column of the line is read on another row, which checks its width of two pixels
    // and its height together.
    EXPECT_EQ(pixel(f, columns[i] + 1, 126), (std::array<int, 3>{77, 224, 202})) << i;
  }
}

TEST(SyntheticFrames, EightFramesEncodeOnce) {
  auto frames = build_synthetic_frames(0, 8);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 8u);
  for (const auto& jpeg : *frames) {
    auto decoded = camera_backend::decode_jpeg_rgb(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 1280u);
    EXPECT_EQ(decoded->height, 720u);
  }
  // The size checks above would also pass for one picture repeated eight times; this comparison
  // shows that the phase reaches the encoded bytes.
  EXPECT_NE((*frames)[0], (*frames)[1]);
}

TEST(SyntheticFrames, DefectPixelsAreCountedInsideTheRoi) {
  // The box covers columns 792 to 848 and rows 327 to 383, 3249 pixels in all. The count is
  // smaller, so the defect does not fill its box, and the whole frame below gives the same number,
  // so no defect pixel lies outside it.
  EXPECT_EQ(synthetic_defect_pixels({792, 327, 57, 57}), 2453u);
  EXPECT_EQ(synthetic_defect_pixels({0, 0, 1280, 720}), 2453u);
  EXPECT_EQ(synthetic_defect_pixels({100, 100, 50, 50}), 0u);
  EXPECT_EQ(synthetic_defect_pixels({820, 355, 1, 1}), 1u);
}

}  // namespace
}  // namespace kestrum::app

namespace kestrum::app {
namespace {

TEST(SyntheticRoiEvaluation, MeasuresTheDefectShareOfTheRoi) {
  struct Case {
    model::Roi roi;
    std::uint64_t affected;
    const char* status;
    const char* message;
  };
  // The share is affected pixels over ROI pixels: 2453 / 3249 is 75.50%, while the same 2453 over
  // 921600 is 0.27% and stays within the threshold. A larger ROI can therefore turn the same
  // defect from "ng" into "ok".
  const Case cases[] = {
      {{792, 327, 57, 57}, 2453, "ng", "Difference 75.50% exceeds the 1.00% threshold."},
      {{100, 100, 50, 50}, 0, "ok", "Difference 0.00% is within the 1.00% threshold."},
      {{0, 0, 1280, 720}, 2453, "ok", "Difference 0.27% is within the 1.00% threshold."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto result = evaluate_synthetic_roi(c.roi);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->mode, model::RoiEvaluationMode::SyntheticDifference);
    EXPECT_EQ(result->affected_pixels, c.affected);
    EXPECT_EQ(result->inspected_pixels, std::uint64_t{c.roi.width} * c.roi.height);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->message, c.message);
    EXPECT_EQ(result->threshold_percent, 1.0);
    EXPECT_FALSE(result->average_brightness);
  }
  // One short side is enough for a refusal, however long the other is.
  EXPECT_EQ(evaluate_synthetic_roi({0, 0, 4, 100}).error().code, "roi_too_small");
  // 1200 + 81 = 1281 passes the right edge of the 1280 columns by one.
  EXPECT_EQ(evaluate_synthetic_roi({1200, 0, 81, 10}).error().code, "roi_out_of_bounds");
}

}  // namespace
}  // namespace kestrum::app
