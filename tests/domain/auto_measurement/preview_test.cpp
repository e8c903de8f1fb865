// The edge preview: pair preview, single-edge preview and status-only previews.
#include <gtest/gtest.h>

#include "domain/auto_measurement/preview.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementDirection;
using kestrum::model::AutoMeasurementQualityLevel;
using kestrum::model::AutoMeasurementResultStatus;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;

namespace {

// Shared read-only by the tests below. The order matters: objects in one source file are
// initialised from top to bottom, and kBarRgb is built from kBar.
const auto kBar = kestrum::test::bar_plane();
const auto kBarRgb = kestrum::test::rgb_of(kBar);

}  // namespace

// Height leaves the direction to the tool, which resolves it to Vertical and finds both bar edges,
// so the preview is built from two bands instead of loose candidate points.
TEST(EdgePreview, PairPreviewOfTheBarFrame) {
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Height, Roi{0, 0, 50, 100});
  const auto preview = am::preview_edges(kBarRgb, 50, 100, tool);
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->uses_pair_preview);
  EXPECT_EQ(preview->direction, AutoMeasurementDirection::Vertical);
  EXPECT_EQ(preview->threshold, 30);
  EXPECT_EQ(preview->status, AutoMeasurementResultStatus::Measured);
  EXPECT_EQ(preview->edge_quality, AutoMeasurementQualityLevel::Good);
  EXPECT_EQ(preview->message, "Pair found. Top: 48 pts | Bottom: 48 pts.");
  // Both bands together, 48 + 48. The points of the top band come first, which is why front() lies
  // on 19.5 and back() on 79.5.
  EXPECT_EQ(preview->edge_point_count, 96u);
  EXPECT_EQ(preview->edge_points.front().y, 19.5);
  EXPECT_EQ(preview->edge_points.back().y, 79.5);
  EXPECT_TRUE(preview->first_edge && preview->second_edge);
  // The candidate line belongs to the single-edge preview; a pair preview carries its two edges
  // instead.
  EXPECT_FALSE(preview->candidate_line);
  EXPECT_EQ(preview->edge_point_count_a, 48u);
}

TEST(EdgePreview, UnbalancedPairAsksToConfirmTheWeakerBand) {
  // Bottom step only across the middle 10 columns.
  const auto plane = kestrum::test::make_plane(66, 100, [](std::uint32_t x, std::uint32_t y) {
    // The top step spans the full width, so its band gets 66 - 2 = 64 points.
    if (y < 20) return std::uint8_t(0);
    // Rows from 80 down are dark in columns 28 to 37 alone, which leaves the bottom band far fewer
    // points than the top one.
    if (y >= 80 && x >= 28 && x < 38) return std::uint8_t(0);
    return std::uint8_t(200);
  });
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Height, Roi{0, 0, 66, 100});
  const auto preview = am::preview_edges(kestrum::test::rgb_of(plane), 66, 100, tool);
  ASSERT_TRUE(preview);
  ASSERT_TRUE(preview->first_edge && preview->second_edge);
  EXPECT_EQ(preview->edge_point_count_a, 64u);
  // The bottom count is taken from the preview, so the test fixes the wording and the choice of
  // the weaker band without fixing how many points the short step yields.
  EXPECT_EQ(preview->message, "Pair found. Top: 64 pts | Bottom: " + std::to_string(preview->edge_point_count_b) +
                                  " pts. Confirm bottom edge.");
}

// EdgeDistance does not pick an axis by itself, so Any survives into the preview and no pair is
// attempted, although the frame does contain one.
TEST(EdgePreview, DirectionAnyGivesTheSingleEdgePreview) {
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::EdgeDistance, Roi{0, 0, 50, 100});
  const auto preview = am::preview_edges(kBarRgb, 50, 100, tool);
  ASSERT_TRUE(preview);
  EXPECT_FALSE(preview->uses_pair_preview);
  EXPECT_EQ(preview->direction, AutoMeasurementDirection::Any);
  EXPECT_EQ(preview->edge_point_count, 192u);  // rows 19, 20, 79 and 80 of 48 interior columns
  EXPECT_EQ(preview->message, "Candidate points found: 192.");
  // Finding many points is not enough for a grade: without a pair the quality stays Invalid.
  EXPECT_EQ(preview->edge_quality, AutoMeasurementQualityLevel::Invalid);
  ASSERT_TRUE(preview->candidate_line);
  // The score is the mean point strength. A 1-2-1 gradient across a step of 200 grey levels gives
  // 4 * 200 = 800, and equal strengths leave the mean at that value.
  EXPECT_EQ(preview->candidate_line->score, 800.0);
  // Points must come sorted by row. Equal neighbours are allowed, since many points share a row.
  for (std::size_t i = 1; i < preview->edge_points.size(); ++i) {
    EXPECT_LE(preview->edge_points[i - 1].y, preview->edge_points[i].y);
  }
}

TEST(EdgePreview, PreviewMaximumIsClamped) {
  auto tool = kestrum::test::make_tool(AutoMeasurementToolType::EdgeDistance, Roi{0, 0, 50, 100});
  // Below the lower limit, so 20 is used instead. The frame offers 192 points, so the count of 20
  // reflects the limit and not a lack of edges.
  tool.edge_settings.maximum_edge_points = 5;
  const auto preview = am::preview_edges(kBarRgb, 50, 100, tool);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->edge_point_count, 20u);
}

TEST(EdgePreview, EmptyPairScanFallsBackToTheSingleEdgePreview) {
  // A constant grey has no gradient anywhere, so neither the pair scan nor the fallback finds a
  // point.
  const auto flat = kestrum::test::uniform_plane(50, 100, 90);
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Height, Roi{0, 0, 50, 100});
  const auto preview = am::preview_edges(kestrum::test::rgb_of(flat), 50, 100, tool);
  ASSERT_TRUE(preview);
  EXPECT_FALSE(preview->uses_pair_preview);
  // The fallback keeps the direction resolved for Height; it does not go back to Any.
  EXPECT_EQ(preview->direction, AutoMeasurementDirection::Vertical);
  EXPECT_EQ(preview->status, AutoMeasurementResultStatus::Warning);
  EXPECT_EQ(preview->message, "No edge points found. Try lowering threshold or checking lighting.");
}

TEST(EdgePreview, StatusOnlyPreviews) {
  auto frame = kBarRgb;
  // One byte short of a full RGB frame. A buffer that does not match the given size yields no
  // preview at all, whereas the tool problems below yield a preview with a status and a message.
  frame.pop_back();
  EXPECT_FALSE(am::preview_edges(frame, 50, 100, kestrum::test::make_tool(AutoMeasurementToolType::Height, Roi{0, 0, 50, 100})));

  auto none = kestrum::test::make_tool(AutoMeasurementToolType::Width, Roi{0, 0, 50, 100}, AutoMeasurementDirection::Vertical);
  none.search_roi.reset();
  // A threshold of 0 counts as not set and is reported as 30 below, even though no scan takes
  // place.
  none.edge_settings.threshold = 0;
  const auto missing = am::preview_edges(kBarRgb, 50, 100, none);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, AutoMeasurementResultStatus::Warning);
  EXPECT_EQ(missing->message, "Search ROI is missing.");
  EXPECT_EQ(missing->search_roi_id, "");
  EXPECT_EQ(missing->roi_name, "Search ROI");
  EXPECT_EQ(missing->direction, AutoMeasurementDirection::Vertical);  // the tool's own direction
  EXPECT_EQ(missing->threshold, 30);

  const auto circle = am::preview_edges(kBarRgb, 50, 100, kestrum::test::make_tool(AutoMeasurementToolType::CircleDiameter, Roi{0, 0, 50, 100}));
  ASSERT_TRUE(circle);
  EXPECT_EQ(circle->status, AutoMeasurementResultStatus::NotSupported);
  EXPECT_EQ(circle->message, "Edge Preview supports Edge Distance Search ROI tools.");
  EXPECT_TRUE(circle->edge_points.empty());

  // The ROI starts at column 10 and is 50 wide, so it would end at 60 in a frame of 50 columns.
  const auto outside = am::preview_edges(kBarRgb, 50, 100, kestrum::test::make_tool(AutoMeasurementToolType::Height, Roi{10, 0, 50, 100}));
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->status, AutoMeasurementResultStatus::Warning);
  EXPECT_EQ(outside->message, "ROI must stay inside the 50 × 100 frame.");
  EXPECT_EQ(outside->direction, AutoMeasurementDirection::Vertical);
}

TEST(EdgePreview, CandidateLineRules) {
  using P = kestrum::model::AutoMeasurementEdgePoint;
  // The third number is the point's strength; the score of a fitted line is the mean of these,
  // here (2 + 4) / 2 = 3.
  const std::vector<P> points{{0, 10, 2}, {10, 11, 4}};
  const auto flat = am::fit_preview_candidate_line(points, AutoMeasurementDirection::Vertical);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->y1, 10.0);  // 10.5 rounds to even
  EXPECT_EQ(flat->x2, 10.0);
  EXPECT_EQ(flat->score, 3.0);
  // For Horizontal the line stands upright at the mean column, (0 + 10) / 2 = 5.
  const auto upright = am::fit_preview_candidate_line(points, AutoMeasurementDirection::Horizontal);
  EXPECT_EQ(upright->x1, 5.0);
  EXPECT_EQ(upright->angle_degrees, 90.0);
  const std::vector<P> stacked{{3, 0, 1}, {3, 9, 1}};
  // With Any the spread decides: 0 in x against 9 in y makes the line upright.
  EXPECT_EQ(am::fit_preview_candidate_line(stacked, AutoMeasurementDirection::Any)->angle_degrees, 90.0);
  // A single point does not define a line, so the result is empty.
  EXPECT_FALSE(am::fit_preview_candidate_line(std::vector<P>{{1, 1, 1}}, AutoMeasurementDirection::Any));
}
