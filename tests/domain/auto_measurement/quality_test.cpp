// ROI quality, image quality and ROI guidance of a tool result.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "domain/auto_measurement/quality.hpp"
#include "domain/auto_measurement/tool_result.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementDiagnosticStatus;
using kestrum::model::AutoMeasurementQualityLevel;
using kestrum::model::AutoMeasurementResultStatus;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;
using Status = kestrum::model::AutoMeasurementDiagnosticStatus;

namespace {

// Fills the statistics by hand so that a rule can be tested without an image. With a mean of 120
// and a range of 100 the defaults pass as Good, so a case needs to name just the figure it wants
// to push over a limit. Pixel count, minimum and maximum are not set.
am::RoiGreyStatistics stats(double mean, double range, double near_white = 0.0, double sd = 30, double edge = 20,
                            double sharp = 40) {
  am::RoiGreyStatistics s;
  s.mean = mean;
  s.range = range;
  s.near_white_ratio = near_white;
  s.standard_deviation = sd;
  s.edge_strength = edge;
  s.sharpness = sharp;
  return s;
}

// A successful Gap result with a chosen quality level. Its geometry stays at none unless the
// caller assigns one, which the guidance tests rely on.
kestrum::model::AutoMeasurementToolResult measured_result(AutoMeasurementQualityLevel level) {
  auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{0, 0, 100, 100});
  auto result = am::build_tool_result(tool, AutoMeasurementResultStatus::Measured, "Tolerance is not configured.");
  result.quality.level = level;
  // One default value is enough to make the result count as having measured something; its content
  // does not matter here.
  result.values.push_back({});
  return result;
}

// Both edges are marked present, so a verdict depends on the point counts and on the outlier ratio
// of edge a. The ratio of edge b keeps its default.
kestrum::model::AutoMeasurementEdgePairQuality pair(std::uint32_t a, std::uint32_t b, double outlier_a = 0.0) {
  kestrum::model::AutoMeasurementEdgePairQuality p;
  p.edge_a_present = p.edge_b_present = true;
  p.edge_a_point_count = a;
  p.edge_b_point_count = b;
  p.edge_a_outlier_ratio = outlier_a;
  return p;
}

// One verdict of the ROI rules. Without an edge_pair the outcome rests on the grey statistics
// alone; with one, the statistics are kept good so that the edge rule decides.
struct RoiQualityCase {
  const char* name;
  am::RoiGreyStatistics statistics;
  std::optional<kestrum::model::AutoMeasurementEdgePairQuality> edge_pair;
  Status status;
  const char* reason;
};

class RoiQuality : public ::testing::TestWithParam<RoiQualityCase> {};

}  // namespace

TEST_P(RoiQuality, RulesInOrder) {
  const auto& c = GetParam();
  auto result = measured_result(AutoMeasurementQualityLevel::Good);
  // The edge figures reach the evaluation through the tool result, not as an argument of their
  // own.
  result.quality.edge_pair = c.edge_pair;
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{0, 0, 100, 100});
  const auto q = am::evaluate_roi_quality(c.statistics, tool, result);
  EXPECT_EQ(q.status, c.status);
  EXPECT_EQ(q.reason, c.reason);
  // The message depends on the status alone, while the reason names the rule that fired. A new
  // rule therefore needs its own reason but reuses one of these three texts.
  EXPECT_EQ(q.message, c.status == Status::Poor      ? "Adjust Search ROI."
                       : c.status == Status::Warning ? "Confirm target edges."
                                                     : "Ready to measure.");
}

// The rows pin the limits from both sides: a mean of 25 is no longer dark, 250 is merely bright,
// and 251 is overexposed. In bright_replaces_dark a mean of 20 would be dark, but half the pixels
// being near white wins. The pairs separate the edge rules: 5 points are too few, 10 against 45
// are enough but unbalanced, and 40 against 40 fail just through the outlier ratio.
INSTANTIATE_TEST_SUITE_P(
    Table, RoiQuality,
    ::testing::Values(
        RoiQualityCase{"good", stats(120, 100), std::nullopt, Status::Good,
                       "ROI brightness, contrast, and detected feature quality look suitable."},
        RoiQualityCase{"too_dark", stats(9, 100), std::nullopt, Status::Poor, "ROI is too dark."},
        RoiQualityCase{"bright_replaces_dark", stats(20, 100, 0.5), std::nullopt, Status::Warning, "ROI is bright."},
        RoiQualityCase{"mean_25_is_not_dark", stats(25, 100), std::nullopt, Status::Good,
                       "ROI brightness, contrast, and detected feature quality look suitable."},
        RoiQualityCase{"mean_250_is_not_overexposed", stats(250, 100), std::nullopt, Status::Warning, "ROI is bright."},
        RoiQualityCase{"overexposed", stats(251, 100), std::nullopt, Status::Poor, "ROI is overexposed."},
        RoiQualityCase{"flat", stats(128, 0), std::nullopt, Status::Poor, "ROI contrast is too low."},
        RoiQualityCase{"low_contrast", stats(128, 20), std::nullopt, Status::Warning, "ROI contrast is low."},
        RoiQualityCase{"thin_edge", stats(120, 100), pair(5, 40), Status::Poor, "Not enough edge points were found."},
        RoiQualityCase{"unstable", stats(120, 100), pair(40, 40, 0.55), Status::Warning, "Edge points are unstable."},
        RoiQualityCase{"balance", stats(120, 100), pair(10, 45), Status::Warning, "Edge balance needs attention."}),
    [](const auto& info) { return std::string(info.param.name); });

// The statistics are the ones of the good row, so the Poor verdict comes from the result's status.
// The reason is a general one and does not repeat the tool's own message.
TEST(RoiQualityRules, FailedMeasurementIsPoor) {
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{0, 0, 100, 100});
  const auto result = am::build_tool_result(tool, AutoMeasurementResultStatus::Warning, "Circle not found.");
  const auto q = am::evaluate_roi_quality(stats(120, 100), tool, result);
  EXPECT_EQ(q.status, Status::Poor);
  EXPECT_EQ(q.reason, "Measurement failed under the current setup.");
}

TEST(ImageQuality, UniformRoiIsPoorForContrast) {
  const auto plane = kestrum::test::uniform_plane(20, 20, 128);
  // The 8 × 8 ROI has 6 × 6 interior pixels, so the zeros below are computed from real
  // neighbourhoods and not left over from an empty loop.
  const auto s = am::compute_roi_grey_statistics(plane.pixels, 20, Roi{2, 2, 8, 8});
  EXPECT_EQ(s.range, 0.0);
  EXPECT_EQ(s.edge_strength, 0.0);
  EXPECT_EQ(s.sharpness, 0.0);
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{2, 2, 8, 8});
  const auto image = am::evaluate_image_quality(s, tool);
  EXPECT_EQ(image.status, Status::Poor);
  EXPECT_EQ(image.contrast_status, Status::Poor);
  EXPECT_EQ(image.message, "ROI contrast is low. Improve lighting, focus, or background.");
  auto result = measured_result(AutoMeasurementQualityLevel::Good);
  EXPECT_EQ(am::evaluate_roi_quality(s, tool, result).contrast_score, 0.0);
}

TEST(ImageQuality, StatisticsOfAStep) {
  // Columns 0 to 4 are black and 5 to 9 are 250. Every pixel is 125 away from the mean of 125,
  // which makes the standard deviation exactly 125 when dividing by the pixel count. 250 counts as
  // near white, hence the ratio of 0.5.
  const auto plane = kestrum::test::make_plane(10, 10, [](std::uint32_t x, std::uint32_t) { return std::uint8_t(x < 5 ? 0 : 250); });
  const auto s = am::compute_roi_grey_statistics(plane.pixels, 10, Roi{0, 0, 10, 10});
  EXPECT_EQ(s.mean, 125.0);
  EXPECT_EQ(s.standard_deviation, 125.0);
  EXPECT_EQ(s.near_white_ratio, 0.5);
  EXPECT_DOUBLE_EQ(s.edge_strength, 2.0 * 1000.0 / 8.0);  // two interior columns of 1000 per row
}

namespace {

// The statistics written out as defined: the ROI copied out, every sum taken in doubles one
// term at a time, the Laplacian values kept for their variance.
am::RoiGreyStatistics plain_statistics(const std::vector<std::uint8_t>& grey, std::uint32_t frame_width, Roi roi) {
  // The ROI is copied row by row, so later indices are relative to the ROI and the gradients
  // cannot pick up pixels outside it. The ROI must lie inside the frame and hold at least one
  // pixel, since the sums are divided by its area.
  std::vector<std::uint8_t> plane;
  for (std::uint32_t y = 0; y < roi.height; ++y)
    for (std::uint32_t x = 0; x < roi.width; ++x) plane.push_back(grey[(roi.y + y) * frame_width + roi.x + x]);
  const std::uint32_t w = roi.width, h = roi.height;
  am::RoiGreyStatistics s;
  s.pixel_count = static_cast<double>(w) * static_cast<double>(h);
  double sum = 0.0, near_white = 0.0;
  // Start from the opposite ends of the 8-bit range, so the first pixel replaces both.
  double lo = 255.0, hi = 0.0;
  for (std::uint8_t v : plane) {
    sum += v;
    lo = std::min<double>(lo, v);
    hi = std::max<double>(hi, v);
    // Near white begins at 245; a value of 244 does not count.
    if (v > 244) near_white += 1.0;
  }
  s.mean = sum / s.pixel_count;
  s.minimum = lo;
  s.maximum = hi;
  s.range = hi - lo;
  double squares = 0.0;
  // A second pass, because the deviations need the finished mean. The mean is usually not a whole
  // number, so these terms are rounded, and adding them in another order could change the last
  // bits that the comparison below checks.
  for (std::uint8_t v : plane) squares += (v - s.mean) * (v - s.mean);
  s.standard_deviation = std::sqrt(squares / s.pixel_count);
  s.near_white_ratio = near_white / s.pixel_count;
  // Returned as int so that the differences below can go negative.
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return static_cast<int>(plane[y * w + x]); };
  std::vector<double> laplacian;
  double magnitude = 0.0;
  // The outermost pixels are skipped because the 3 × 3 window needs a neighbour on every side.
  // Writing y + 1 < h avoids an unsigned h - 1, and a ROI less than 3 pixels wide or high simply
  // gives no interior pixel.
  for (std::uint32_t y = 1; y + 1 < h; ++y) {
    for (std::uint32_t x = 1; x + 1 < w; ++x) {
      // Sobel gradient in x: the right column minus the left one, with weights 1, 2, 1. A plain
      // step of 250 gives 4 * 250 = 1000.
      const int gx = at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1) - at(x - 1, y - 1) - 2 * at(x - 1, y) -
                     at(x - 1, y + 1);
      const int gy = at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1) - at(x - 1, y - 1) - 2 * at(x, y - 1) -
                     at(x + 1, y - 1);
      // Neither gradient exceeds 4 * 255 = 1020 in size, so the sum of squares stays near two
      // million and fits an int.
      magnitude += std::sqrt(static_cast<double>(gx * gx + gy * gy));
      laplacian.push_back(at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y) - 4 * at(x, y));
    }
  }
  // Without interior pixels there is nothing to average, and dividing by n would be a division by
  // zero; edge strength and sharpness then keep their initial values.
  if (!laplacian.empty()) {
    const double n = static_cast<double>(laplacian.size());
    s.edge_strength = magnitude / n;
    // Sharpness is the variance of the Laplacian: first its mean, then the squared deviations from
    // it.
    double lap_sum = 0.0;
    for (double v : laplacian) lap_sum += v;
    double lap_squares = 0.0;
    for (double v : laplacian) lap_squares += (v - lap_sum / n) * (v - lap_sum / n);
    s.sharpness = lap_squares / n;
  }
  return s;
}

}  // namespace

// Noise, steps, saturated and flat patches, ROIs from 1 × 1 to wide strips at every place of
// the frame: the statistics of every SIMD level equal the plain ones to the bit.
TEST(ImageQuality, StatisticsMatchThePlainDefinition) {
  // A fixed start value makes every run draw the same frames, so a failing trial can be repeated.
  // It must not be zero, because the shifts and xors below would then produce zero forever.
  std::uint64_t state = 0x2545f4914f6cdd1dULL;
  // Draws a number from 0 to n - 1 and advances the shared state, so adding or removing a draw
  // changes all later trials. n must not be 0.
  const auto next = [&state](std::uint32_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state % n);
  };
  // 97 is one more than a multiple of 16, so full-width rows leave a remainder after whole vector
  // blocks.
  const std::uint32_t fw = 97, fh = 61;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<std::uint8_t> grey(fw * fh);
    const std::uint32_t style = next(4);
    for (std::uint32_t i = 0; i < grey.size(); ++i) {
      const std::uint32_t x = i % fw;
      // Style 0 is noise. Style 1 steps at column 48 from 20..24 to 240..255, which straddles the
      // near-white limit. Style 2 mixes 250 and 255, all near white, and style 3 is almost flat at
      // 128 or 129.
      grey[i] = style == 0   ? static_cast<std::uint8_t>(next(256))
                : style == 1 ? static_cast<std::uint8_t>(x < fw / 2 ? 20 + next(5) : 240 + next(16))
                : style == 2 ? static_cast<std::uint8_t>(next(3) == 0 ? 255 : 250)
                             : static_cast<std::uint8_t>(128 + next(2));
    }
    const std::uint32_t w = 1 + next(fw), h = 1 + next(fh);
    // The size is drawn first and the position from what remains, so the ROI always fits: a width
    // of 97 leaves next(1), which is 0. The draws inside the braces run from left to right, which
    // keeps the sequence the same with every compiler.
    const Roi roi{next(fw - w + 1), next(fh - h + 1), w, h};
    const auto expected = plain_statistics(grey, fw, roi);
    for (const auto level : {kestrum::domain::SimdLevel::best, kestrum::domain::SimdLevel::sse2,
                             kestrum::domain::SimdLevel::scalar}) {
      const auto s = am::compute_roi_grey_statistics(grey, fw, roi, level);
      // Compares bit patterns, which is stricter than ==: it tells 0.0 from -0.0. A tolerance
      // would hide a vector path that adds or rounds in a different order.
      const auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
      const auto where = ::testing::Message() << "trial " << trial << " level " << static_cast<int>(level);
      EXPECT_TRUE(same(s.pixel_count, expected.pixel_count)) << where;
      EXPECT_TRUE(same(s.mean, expected.mean)) << where;
      EXPECT_TRUE(same(s.minimum, expected.minimum)) << where;
      EXPECT_TRUE(same(s.maximum, expected.maximum)) << where;
      EXPECT_TRUE(same(s.range, expected.range)) << where;
      EXPECT_TRUE(same(s.standard_deviation, expected.standard_deviation)) << where;
      EXPECT_TRUE(same(s.near_white_ratio, expected.near_white_ratio)) << where;
      EXPECT_TRUE(same(s.edge_strength, expected.edge_strength)) << where;
      EXPECT_TRUE(same(s.sharpness, expected.sharpness)) << where;
    }
  }
}

// Each half moves one figure out of its good range, so the message can be traced to it: first the
// mean drops to 20, then the edge strength to 5 while the brightness is fine again.
TEST(ImageQuality, DarkMessageFollowsTheThreshold) {
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::RectangleWidthHeight, Roi{0, 0, 100, 100});
  const auto image = am::evaluate_image_quality(stats(20, 100), tool);
  EXPECT_EQ(image.brightness_status, Status::Warning);
  EXPECT_EQ(image.message, "ROI is too dark. Improve lighting or exposure.");
  const auto soft = am::evaluate_image_quality(stats(120, 100, 0, 30, 5, 40), tool);
  EXPECT_EQ(soft.status, Status::Warning);
  EXPECT_EQ(soft.message, "Boundary appears weak or soft. Check focus, lighting, or ROI.");
}

TEST(RoiGuidance, SmallEdgeRoiGivesTheSmallText) {
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{100, 100, 30, 200});
  // The ROI lies at least 100 pixels from every side of the frame, so the boundary rule stays
  // quiet and the width of 30 decides.
  const auto g = am::evaluate_roi_guidance(Roi{100, 100, 30, 200}, 1280, 720, tool, measured_result(AutoMeasurementQualityLevel::Good));
  EXPECT_EQ(g.size_status, Status::Warning);
  EXPECT_EQ(g.message, "ROI may be small. Use a larger ROI if measurement is unstable.");
  EXPECT_EQ(g.roi_width, 30u);
}

TEST(RoiGuidance, CloseToTheFrameEdge) {
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{2, 100, 100, 100});
  const auto g = am::evaluate_roi_guidance(Roi{2, 100, 100, 100}, 1280, 720, tool, measured_result(AutoMeasurementQualityLevel::Good));
  EXPECT_EQ(g.boundary_status, Status::Warning);
  // The smallest of the four distances to the frame: 2 on the left, against 100 above, 1178 on the
  // right and 520 below. Its text takes precedence over the coverage warning checked last.
  EXPECT_EQ(g.boundary_clearance_pixels, 2.0);
  EXPECT_EQ(g.message, "ROI is close to the frame edge. Keep the target away from the image boundary.");
  // Geometry "none" with values: coverage warning.
  EXPECT_EQ(g.coverage_status, Status::Warning);
}

TEST(RoiGuidance, CircleNearTheRoiEdge) {
  const Roi roi{100, 100, 200, 200};
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::CircleDiameter, roi);
  auto result = measured_result(AutoMeasurementQualityLevel::Good);
  // Centre (152, 200) with radius 50: the circle's left side is at 102, 2 pixels inside the ROI's
  // left side at 100. The other sides have 50 pixels or more.
  result.geometry.value = kestrum::model::AutoMeasurementGeometryCircle{152, 200, 50, {}};
  const auto g = am::evaluate_roi_guidance(roi, 1280, 720, tool, result);
  EXPECT_EQ(g.target_clearance_pixels, 2.0);
  EXPECT_EQ(g.coverage_status, Status::Warning);
  EXPECT_EQ(g.message, "Detected circle is close to the ROI boundary. Include more area around the circle.");
}

TEST(RoiGuidance, EdgePairWithDirectionAnyUsesTheXAxis) {
  const Roi roi{100, 100, 200, 200};
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, roi);
  auto result = measured_result(AutoMeasurementQualityLevel::Good);
  // Within this test the local variable hides the pair() helper above.
  kestrum::model::AutoMeasurementGeometryEdgePair pair;
  pair.direction = kestrum::model::AutoMeasurementDirection::Any;
  pair.first_position = 150;
  pair.second_position = 290;
  result.geometry.value = pair;
  const auto g = am::evaluate_roi_guidance(roi, 1280, 720, tool, result);
  // The nearer edge counts: 150 lies 50 pixels from the ROI start at 100, and 290 lies 10 pixels
  // from its end at 300. Ten pixels are enough for Good, where the circle's 2 were not.
  EXPECT_EQ(g.target_clearance_pixels, 10.0);
  EXPECT_EQ(g.coverage_status, Status::Good);
  EXPECT_EQ(g.status, Status::Good);
  EXPECT_EQ(g.message, "ROI looks suitable for this measurement.");
}

TEST(ToolDiagnostics, SmallRoiIsNotEvaluated) {
  const auto plane = kestrum::test::uniform_plane(100, 100, 120);
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{0, 0, 7, 40});
  auto result = am::build_tool_result(tool, AutoMeasurementResultStatus::Warning, "Not enough points on one edge.");
  // The result is moved in and the returned one assigned back, so the same variable carries the
  // diagnostics afterwards.
  result = am::evaluate_tool_diagnostics(plane.pixels, 100, 100, std::nullopt, tool, std::move(result), true);
  const auto& d = result.diagnostics;
  EXPECT_EQ(d.roi_quality.status, Status::NotEvaluated);
  EXPECT_EQ(d.roi_quality.message, "Create or fix a valid Search ROI before evaluating measurement quality.");
  // A ROI inside the frame but just 7 pixels wide is treated like a missing one: quality, image
  // and guidance stay unevaluated instead of being graded on too few pixels.
  EXPECT_EQ(d.roi_quality.reason, "No valid Search ROI.");
  EXPECT_EQ(d.image_quality.message, "Create or fix a valid Search ROI before evaluating measurement quality.");
  EXPECT_EQ(d.roi_guidance.status, Status::NotEvaluated);
  EXPECT_FALSE(d.repeatability);
}
