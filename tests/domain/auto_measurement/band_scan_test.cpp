// Edge candidate band scan: effective settings, peak search, thinning and the pair it finds.
#include <gtest/gtest.h>

#include "domain/auto_measurement/band_scan.hpp"
#include "domain/auto_measurement/edge_settings.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementEdgePoint;
using kestrum::model::AutoMeasurementEdgePolarity;
using kestrum::model::AutoMeasurementQualityLevel;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;

// The 50-column region yields points at x 1 to 48, so columns 0 and 49 carry none. Band a holds
// the upper edge of the bar and band b the lower one.
TEST(BandScan, BarFrameGivesFortyEightPointsPerBand) {
  const auto plane = kestrum::test::bar_plane();
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Height, Roi{0, 0, 50, 100});
  const auto scan = am::scan_edge_bands(plane.pixels, plane.width, tool, Roi{0, 0, 50, 100}, true);
  // Both sizes are asserted rather than expected, because the loop below indexes each list up to
  // 47.
  ASSERT_EQ(scan.points_a.size(), 48u);
  ASSERT_EQ(scan.points_b.size(), 48u);
  for (std::size_t i = 0; i < 48; ++i) {
    EXPECT_EQ(scan.points_a[i].x, double(i + 1));
    // A step between rows 19 and 20 is reported halfway, at 19.5, so positions are finer than
    // whole rows even for a sharp edge.
    EXPECT_EQ(scan.points_a[i].y, 19.5);
    EXPECT_EQ(scan.points_a[i].strength, 800.0);
    EXPECT_EQ(scan.points_b[i].y, 79.5);
  }
  ASSERT_TRUE(scan.first_line && scan.second_line);
  EXPECT_EQ(scan.first_line->score, 1.0);
  EXPECT_EQ(scan.second_line->score, 1.0);
  EXPECT_EQ(scan.quality.level, AutoMeasurementQualityLevel::Good);
  EXPECT_EQ(scan.quality.message, "Edge pair is stable.");
}

// The bar is pasted at (70, 110) into a wider frame, so the scan must step through pixels by the
// frame width of 200 and not by the region width of 50. The results carry the region's origin: 70
// + 1 = 71, 110 + 19.5 = 129.5 and 110 + 79.5 = 189.5.
TEST(BandScan, PointsAreInFrameCoordinates) {
  const auto bar = kestrum::test::bar_plane();
  auto frame = kestrum::test::uniform_plane(200, 300, 0);
  for (std::uint32_t y = 0; y < 100; ++y)
    for (std::uint32_t x = 0; x < 50; ++x) frame.at(x + 70, y + 110) = bar.pixels[y * 50 + x];
  const Roi roi{70, 110, 50, 100};
  const auto scan = am::scan_edge_bands(frame.pixels, frame.width,
                                        kestrum::test::make_tool(AutoMeasurementToolType::Height, roi), roi, true);
  ASSERT_EQ(scan.points_a.size(), 48u);
  EXPECT_EQ(scan.points_a.front().x, 71.0);
  EXPECT_EQ(scan.points_a.front().y, 129.5);
  EXPECT_EQ(scan.points_b.front().y, 189.5);
}

// A region without any grey difference must come back as an ordinary result with empty points, no
// line and the Invalid grade, not as a failure of the call.
TEST(BandScan, UniformRoiFindsNothing) {
  const auto plane = kestrum::test::uniform_plane(40, 40, 128);
  const auto scan = am::scan_edge_bands(plane.pixels, 40, kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{0, 0, 40, 40}),
                                        Roi{0, 0, 40, 40}, true);
  EXPECT_TRUE(scan.points_a.empty());
  EXPECT_FALSE(scan.first_line);
  EXPECT_EQ(scan.quality.level, AutoMeasurementQualityLevel::Invalid);
  EXPECT_EQ(scan.quality.message, "No stable edge pair found.");
}

// The first region is two columns wide and leaves no column between its outer ones. The second is
// two rows high and leaves no room for two bands, although it lies right at the bar's upper step.
// Both must give empty lists.
TEST(BandScan, ThinRoisHaveNoScanLinesOrBands) {
  const auto plane = kestrum::test::bar_plane();
  for (const Roi roi : {Roi{0, 0, 2, 100}, Roi{0, 18, 50, 2}}) {
    const auto scan = am::scan_edge_bands(plane.pixels, plane.width,
                                          kestrum::test::make_tool(AutoMeasurementToolType::Height, roi), roi, true);
    EXPECT_TRUE(scan.points_a.empty());
    EXPECT_TRUE(scan.points_b.empty());
  }
}

// Polarity is read along the scan direction, here downwards. The same bar therefore loses exactly
// one of its two edges under each setting, while the remaining edge keeps all 48 points.
TEST(BandScan, PolarityPicksTheStepDirection) {
  const auto plane = kestrum::test::bar_plane();
  auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Height, Roi{0, 0, 50, 100});
  tool.search_roi->polarity = AutoMeasurementEdgePolarity::DarkToLight;
  auto scan = am::scan_edge_bands(plane.pixels, plane.width, tool, Roi{0, 0, 50, 100}, true);
  EXPECT_EQ(scan.points_a.size(), 48u);  // top step brightens downwards
  EXPECT_TRUE(scan.points_b.empty());    // the bottom step darkens
  tool.search_roi->polarity = AutoMeasurementEdgePolarity::LightToDark;
  scan = am::scan_edge_bands(plane.pixels, plane.width, tool, Roi{0, 0, 50, 100}, true);
  EXPECT_TRUE(scan.points_a.empty());
  EXPECT_EQ(scan.points_b.size(), 48u);
}

TEST(BandScan, SubPixelOffsetFollowsTheResponses) {
  // Rows 0..9 at 0, row 10 at 100, rows 11.. at 200: responses 400, 800, 400 around row 10
  // are symmetric, so the peak stays at row 10 exactly.
  const auto plane = kestrum::test::make_plane(10, 60, [](std::uint32_t, std::uint32_t y) {
    return std::uint8_t(y < 10 ? 0 : (y == 10 ? 100 : 200));
  });
  const auto scan = am::scan_edge_bands(plane.pixels, 10, kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{0, 0, 10, 60}),
                                        Roi{0, 0, 10, 60}, true);
  ASSERT_FALSE(scan.points_a.empty());
  EXPECT_EQ(scan.points_a.front().y, 10.0);
  // An asymmetric ramp moves the peak towards the stronger neighbour.
  const auto ramp = kestrum::test::make_plane(10, 60, [](std::uint32_t, std::uint32_t y) {
    // By the same reckoning as above the responses are 600, 800 and 200 in rows 9, 10 and 11. A
    // parabola through these three has its top at 9.75, inside the bounds checked below.
    return std::uint8_t(y < 10 ? 0 : (y == 10 ? 150 : 200));
  });
  const auto shifted = am::scan_edge_bands(ramp.pixels, 10, kestrum::test::make_tool(AutoMeasurementToolType::Gap, Roi{0, 0, 10, 60}),
                                           Roi{0, 0, 10, 60}, true);
  ASSERT_FALSE(shifted.points_a.empty());
  EXPECT_GT(shifted.points_a.front().y, 9.5);
  EXPECT_LT(shifted.points_a.front().y, 10.0);
}

// One table row: four raw settings, then the four effective values expected from them. The rows
// are filled by position, so the order of the fields matters.
struct SettingsCase {
  std::uint8_t threshold;
  double band_ratio;
  std::uint32_t minimum;
  std::uint32_t maximum;
  double want_threshold;
  double want_ratio;
  std::uint32_t want_minimum;
  std::uint32_t want_limit;
};

class EffectiveSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(EffectiveSettings, AppliesStandInsAndClamps) {
  const SettingsCase& c = GetParam();
  kestrum::model::AutoMeasurementEdgeSettings settings;
  settings.threshold = c.threshold;
  settings.edge_band_ratio = c.band_ratio;
  settings.minimum_edge_points_per_band = c.minimum;
  settings.maximum_edge_points = c.maximum;
  const auto e = am::effective_edge_settings(settings);
  EXPECT_EQ(e.threshold, c.want_threshold);
  EXPECT_EQ(e.band_ratio, c.want_ratio);
  EXPECT_EQ(e.minimum_points_per_band, c.want_minimum);
  EXPECT_EQ(e.per_band_limit, c.want_limit);
}

INSTANTIATE_TEST_SUITE_P(Table, EffectiveSettings,
                         ::testing::Values(SettingsCase{0, 0.0, 0, 0, 30, 0.25, 8, 100},
                                           SettingsCase{45, -1.0, 2, 10, 45, 0.25, 3, 10},
                                           SettingsCase{1, 0.9, 500, 5000, 1, 0.45, 200, 1000},
                                           SettingsCase{30, 0.01, 30, 20, 30, 0.05, 30, 30},
                                           SettingsCase{30, std::nan(""), 8, 0, 30, 0.25, 8, 100}));

// The points go in with x descending from 6 to 0, so the result also proves the sort along x.
// Three out of seven are the sorted positions 0, 3 and 6.
TEST(LimitEdgePoints, KeepsEvenlySpacedPointsIncludingTheEnds) {
  std::vector<AutoMeasurementEdgePoint> points;
  for (int i = 6; i >= 0; --i) points.push_back({double(i), 1.0, 1.0});
  const auto three = am::limit_edge_points(points, true, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].x, 0.0);
  EXPECT_EQ(three[1].x, 3.0);
  EXPECT_EQ(three[2].x, 6.0);
  points.resize(5);  // x 6..2
  // A limit of one returns the middle point. The value 4 also shows that the first call left the
  // caller's vector unsorted, since otherwise x 0 to 4 would remain here and the middle would be
  // 2.
  const auto one = am::limit_edge_points(points, true, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].x, 4.0);
  EXPECT_TRUE(am::limit_edge_points(points, true, 0).empty());
}

// The limit of 10 exceeds the three points, so all are kept and just the order changes. Sorting by
// x would give y 1, 3, 2, so the expected order can come only from y.
TEST(LimitEdgePoints, HorizontalScansSortAlongY) {
  std::vector<AutoMeasurementEdgePoint> points{{5, 3, 1}, {4, 1, 1}, {6, 2, 1}};
  const auto sorted = am::limit_edge_points(points, false, 10);
  EXPECT_EQ(sorted[0].y, 1.0);
  EXPECT_EQ(sorted[1].y, 2.0);
  EXPECT_EQ(sorted[2].y, 3.0);
}
