// Line fit, line comparison and pair judgement of the edge pair tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <limits>

#include "domain/auto_measurement/line_fit.hpp"
#include "domain/auto_measurement/pair_judgement.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementEdgePoint;
using kestrum::model::AutoMeasurementQualityLevel;
using kestrum::model::AutoMeasurementToolType;

namespace {

// Points on a level line, one per pixel column with both ends included, so 0 to 40 gives 41
// points.
std::vector<AutoMeasurementEdgePoint> row_points(double y, int from, int to, double strength = 800.0) {
  std::vector<AutoMeasurementEdgePoint> points;
  for (int x = from; x <= to; ++x) points.push_back({double(x), y, strength});
  return points;
}

// Makes a line as if it had been fitted, with y as a function of x. Score 0.8 and 40 inliers are
// good enough to pass the pair rules, so a test spoils just the one member it is about.
am::FittedEdgeLine line_over(double start, double end, double slope = 0.0, double intercept = 10.0) {
  am::FittedEdgeLine line;
  line.slope = slope;
  line.intercept = intercept;
  line.range_start = start;
  line.range_end = end;
  line.score = line.confidence = 0.8;
  line.inlier_count = 40;
  // Must follow the slope, intercept and range, from which the end points are worked out.
  am::recompute_line_ends(line, true);
  // The position is the height of the line at the middle of its range: 10 to 90 with slope 0.01
  // and intercept 10 gives 0.01 * 50 + 10 = 10.5.
  line.position = std::fma(slope, (start + end) * 0.5, intercept);
  return line;
}

}  // namespace

// The smallest input that defines a line. The slope is 5 / 10 = 0.5, and the far end at x = 10
// lies on the second point.
TEST(EdgeLineFit, TwoPointsGiveALineThroughBoth) {
  const std::vector<AutoMeasurementEdgePoint> points{{0, 0, 100}, {10, 5, 100}};
  const auto line = am::fit_edge_line(points, true, 30, 8);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->inlier_count, 2u);
  EXPECT_DOUBLE_EQ(line->slope, 0.5);
  EXPECT_DOUBLE_EQ(line->y2, 5.0);
}

// A single point has no direction, and three points that share x = 4 have no finite slope when y
// is fitted on x. Such input gives an empty optional, as does an empty list.
TEST(EdgeLineFit, RefusesTooFewOrStackedPoints) {
  EXPECT_FALSE(am::fit_edge_line(std::vector<AutoMeasurementEdgePoint>{{1, 2, 3}}, true, 30, 8));
  EXPECT_FALSE(am::fit_edge_line(std::vector<AutoMeasurementEdgePoint>{{4, 2, 3}, {4, 9, 3}, {4, 5, 3}}, true, 30, 8));
  EXPECT_FALSE(am::fit_edge_line(std::vector<AutoMeasurementEdgePoint>{}, false, 30, 8));
}

// Exact comparisons are fine here, because every y is the same whole number and no rounding enters
// the fit.
TEST(EdgeLineFit, HorizontalRowIsFlatAtItsPosition) {
  const auto line = am::fit_edge_line(row_points(10.0, 0, 40), true, 30, 8);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->slope, 0.0);
  EXPECT_EQ(line->residual_pixels, 0.0);
  EXPECT_EQ(line->angle_degrees, 0.0);
  EXPECT_EQ(line->position, 10.0);
  EXPECT_EQ(line->score, 1.0);
}

// Nineteen points at y = 10 and one at y = 60. The stray point is dropped without tilting the
// line, and the ratio is 1 of 20.
TEST(EdgeLineFit, OffLinePointIsCut) {
  auto points = row_points(10.0, 0, 18);
  points.push_back({19.0, 60.0, 800.0});
  const auto line = am::fit_edge_line(points, true, 30, 8);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->inlier_count, 19u);
  // NEAR is needed: in doubles 1 - 19/20 misses the literal 0.05 by more than the four steps
  // EXPECT_DOUBLE_EQ allows.
  EXPECT_NEAR(line->outlier_ratio, 0.05, 1e-15);
}

// Sampling only limits the work for the slopes. Inliers are counted over all 100 points, so the
// stray point is found although it took no part in the slope.
TEST(EdgeLineFit, HundredPointsAreSampledForSlopesButAllCount) {
  auto points = row_points(3.0, 0, 99);
  points[50].y = 30.0;  // one outlier that the 64-point slope sample skips
  const auto line = am::fit_edge_line(points, true, 30, 8);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->inlier_count, 99u);
  EXPECT_DOUBLE_EQ(line->outlier_ratio, 1.0 - 99.0 / 100.0);
}

// With false the roles of the axes are swapped and x is fitted on y. These 30 points share one x,
// which a fit of y on x would refuse. The position is then an x value, and the angle is still
// given in the image, hence 90 degrees.
TEST(EdgeLineFit, HorizontalScanParameterisesXOnY) {
  std::vector<AutoMeasurementEdgePoint> points;
  for (int y = 0; y < 30; ++y) points.push_back({25.5, double(y), 400});
  const auto line = am::fit_edge_line(points, false, 30, 8);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->position, 25.5);
  EXPECT_EQ(line->x1, 25.5);
  EXPECT_EQ(line->y1, 0.0);
  EXPECT_EQ(line->angle_degrees, 90.0);
}

// The even list is unsorted on purpose: its middle pair is 2 and 3, giving 2.5. An empty list
// gives 0 rather than NaN.
TEST(EdgeLineFit, MedianOfEvenAndEmptyLists) {
  const std::vector<double> even{4.0, 1.0, 3.0, 2.0};
  EXPECT_EQ(am::median(even), 2.5);
  EXPECT_EQ(am::median(std::vector<double>{}), 0.0);
}

// The median is found by selection; it must give the bits that a full sort under the total
// order gives, with ties, signed zeros and NaN in the list.
TEST(EdgeLineFit, MedianBySelectionMatchesTheSortedList) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double pool[] = {-0.0, 0.0, 1.0, -1.0, 2.5, 2.5, nan, -nan, 1e300, -1e-300};
  // A fixed start value makes every run test the same lists, so a failing trial number can be
  // repeated. It must not be zero, because the shifts and xors below would then yield zero for
  // ever.
  std::uint64_t state = 0x243f6a8885a308d3ULL;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    // Lengths 0 to 11 cover empty, odd and even lists; drawing from a small pool makes ties
    // frequent.
    std::vector<double> values(next() % 12);
    for (double& v : values) v = pool[next() % std::size(pool)];
    std::vector<double> sorted = values;
    // Plain < is no valid sort order once NaN is in the list. strong_order places every value,
    // with -0.0 before 0.0 and the NaNs at the two ends according to their sign.
    std::stable_sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    const std::size_t n = sorted.size();
    const double expected = n == 0 ? 0.0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    const double got = am::median(values);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << trial;  // which NaN a sum of two NaNs keeps is the machine's choice
    } else {
      // Compares bits because == would accept -0.0 in place of 0.0.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << trial;
    }
  }
}

// The comparison changes both lines in place. Ranges 10 to 90 and 12 to 88 are close, so both are
// trimmed to the common 12 to 88, and both take the mean slope, (0.01 - 0.01) / 2 = 0.
TEST(EdgeLineComparison, CloseRangesShareTheCommonRange) {
  am::FittedEdgeLine a = line_over(10, 90, 0.01, 10);
  am::FittedEdgeLine b = line_over(12, 88, -0.01, 60);
  const auto cmp = am::compare_edge_lines(a, b, true, kestrum::model::Roi{0, 0, 100, 100});
  EXPECT_EQ(a.range_start, 12.0);
  EXPECT_EQ(a.range_end, 88.0);
  EXPECT_EQ(b.range_start, 12.0);
  EXPECT_EQ(b.range_end, 88.0);
  EXPECT_EQ(a.slope, 0.0);
  EXPECT_EQ(b.slope, 0.0);
  EXPECT_DOUBLE_EQ(cmp.coverage, 76.0 / 97.0);
  // The shared length is measured against the shorter range, 76 / 76 = 1; against the longer one
  // it would be 76 / 80 = 0.95.
  EXPECT_DOUBLE_EQ(cmp.overlap_ratio, 1.0);
}

// The starts lie 30 apart, too far for trimming, so each line keeps its own range. The slope is
// still averaged: (0.02 + 0) / 2 = 0.01.
TEST(EdgeLineComparison, DistantRangesKeepTheirOwnButShareTheSlope) {
  am::FittedEdgeLine a = line_over(10, 90, 0.02, 10);
  am::FittedEdgeLine b = line_over(40, 90, 0.0, 60);
  am::compare_edge_lines(a, b, true, kestrum::model::Roi{0, 0, 100, 100});
  EXPECT_EQ(a.range_start, 10.0);
  EXPECT_EQ(b.range_start, 40.0);
  EXPECT_DOUBLE_EQ(a.slope, 0.01);
  EXPECT_DOUBLE_EQ(b.slope, 0.01);
}

TEST(EdgeLineComparison, DisjointRangesStayAsFitted) {
  am::FittedEdgeLine a = line_over(0, 20, 0.1, 10);
  am::FittedEdgeLine b = line_over(30, 60, 0.0, 60);
  // A copy is needed, since the call below may write to its arguments. Averaging would have turned
  // the slope of 0.1 into 0.05.
  const am::FittedEdgeLine before = a;
  const auto cmp = am::compare_edge_lines(a, b, true, kestrum::model::Roi{0, 0, 100, 100});
  EXPECT_EQ(cmp.coverage, 0.0);
  EXPECT_EQ(cmp.overlap_ratio, 0.0);
  EXPECT_EQ(a.slope, before.slope);
}

// A line has no direction, so angles repeat every 180 degrees: 179 and 1 are 178 apart by
// subtraction but only 180 - 178 = 2 as lines. The ranges are disjoint, which keeps the lines as
// they are, with the angles set by hand.
TEST(EdgeLineComparison, AnglesAcrossTheWrapDifferByTwo) {
  am::FittedEdgeLine a = line_over(0, 50);
  am::FittedEdgeLine b = line_over(60, 90);
  a.angle_degrees = 179.0;
  b.angle_degrees = 1.0;
  EXPECT_DOUBLE_EQ(am::compare_edge_lines(a, b, true, kestrum::model::Roi{0, 0, 100, 100}).angle_difference, 2.0);
}

// One row of the table below. The name becomes part of the test name, so it has to be unique and
// made of letters, digits or underscores.
struct PairCase {
  const char* name;
  double overlap_ratio;
  double angle_difference;
  AutoMeasurementQualityLevel level;
  const char* message;
};

class PairJudgement : public ::testing::TestWithParam<PairCase> {};

// The comparison is filled in by hand, so the judgement is tested apart from compare_edge_lines.
// All rows expect the score 0.8 of the two lines while the level changes, so overlap and angle
// affect the level and not the score. The point count is the sum 40 + 40.
TEST_P(PairJudgement, GradesScoreEightyByOverlapAndAngle) {
  const PairCase& c = GetParam();
  const auto a = line_over(0, 50);
  const auto b = line_over(0, 50, 0.0, 60);
  const auto quality = am::judge_edge_pair(a, b, am::EdgeLineComparison{0.5, c.overlap_ratio, c.angle_difference},
                                           AutoMeasurementToolType::EdgeDistance, 40, 40, 8);
  EXPECT_EQ(quality.level, c.level);
  EXPECT_EQ(quality.message, c.message);
  EXPECT_DOUBLE_EQ(quality.score, 0.8);
  ASSERT_TRUE(quality.edge_pair);
  EXPECT_TRUE(quality.edge_pair->edge_a_present);
  EXPECT_EQ(quality.point_count, 80u);
}

// Each later row differs from "stable" in one figure: an angle of 5 degrees costs one grade, while
// 9 degrees or an overlap of 0.5 makes the pair Poor.
INSTANTIATE_TEST_SUITE_P(
    Table, PairJudgement,
    ::testing::Values(PairCase{"stable", 0.9, 2, AutoMeasurementQualityLevel::Good, "Edge pair is stable."},
                      PairCase{"tilted", 0.9, 5, AutoMeasurementQualityLevel::Fair,
                               "Edge pair is usable; review Search ROI and lighting."},
                      PairCase{"short", 0.5, 2, AutoMeasurementQualityLevel::Poor,
                               "Detected edges do not share enough overlapping support."},
                      PairCase{"crossed", 0.9, 9, AutoMeasurementQualityLevel::Poor,
                               "Detected edges are not parallel enough."}),
    [](const auto& info) { return std::string(info.param.name); });

// The comparison is perfect and the edges are parallel to each other; only their common tilt of 60
// degrees breaks the rule, which applies to the Height tool.
TEST(PairJudgementRules, HeightNeedsEdgesNearHorizontal) {
  auto a = line_over(0, 50);
  auto b = line_over(0, 50, 0.0, 60);
  a.angle_degrees = b.angle_degrees = 60.0;
  const auto quality = am::judge_edge_pair(a, b, am::EdgeLineComparison{1, 1, 0}, AutoMeasurementToolType::Height,
                                           40, 40, 8);
  EXPECT_EQ(quality.level, AutoMeasurementQualityLevel::Poor);
  EXPECT_EQ(quality.message, "Height requires edges at most 45 degrees from horizontal.");
}

// Even without any line the pair details are filled in: the point count is 3 + 4 = 7, the outlier
// ratio is the worst value 1, and the residual stays empty because nothing was fitted. With one
// line present the message changes, and the flags tell which edge is missing.
TEST(PairJudgementRules, MissingLinesAreInvalid) {
  const auto none = am::judge_edge_pair(std::nullopt, std::nullopt, std::nullopt, AutoMeasurementToolType::Gap, 3, 4, 8);
  EXPECT_EQ(none.level, AutoMeasurementQualityLevel::Invalid);
  EXPECT_EQ(none.message, "No stable edge pair found.");
  EXPECT_EQ(none.point_count, 7u);
  EXPECT_EQ(none.edge_pair->edge_a_outlier_ratio, 1.0);
  EXPECT_FALSE(none.residual_pixels);

  const auto one = am::judge_edge_pair(line_over(0, 50), std::nullopt, std::nullopt, AutoMeasurementToolType::Gap, 40, 2, 8);
  EXPECT_EQ(one.message, "Only one edge found.");
  EXPECT_EQ(one.point_count, 42u);
  EXPECT_TRUE(one.edge_pair->edge_a_present);
  EXPECT_FALSE(one.edge_pair->edge_b_present);
}

// One weak edge is enough to fail the pair: a has 5 inliers and b has 40, with a perfect
// comparison between them.
TEST(PairJudgementRules, TooFewInliersComeFirst) {
  auto a = line_over(0, 50);
  a.inlier_count = 5;
  const auto quality = am::judge_edge_pair(a, line_over(0, 50, 0, 60), am::EdgeLineComparison{1, 1, 0},
                                           AutoMeasurementToolType::Width, 5, 40, 8);
  EXPECT_EQ(quality.level, AutoMeasurementQualityLevel::Poor);
  EXPECT_EQ(quality.message, "Not enough points on one edge.");
}
