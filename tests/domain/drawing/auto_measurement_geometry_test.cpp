// The automatic-measurement geometry over a report picture against the plain line walk: each
// kind in its status colour (rectangle, circle of 48 and of 8·r segments, fitted edges, the
// fallback lines across the edge points, nothing without them), non-finite numbers skipped or
// held, and a circle whose segment count needs more than 32 bits drawn as its arc.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/drawing/draw_auto_measurement_geometry.hpp"
#include "domain/drawing/draw_circle_outline.hpp"
#include "domain/drawing/draw_roi_decision_outlines.hpp"
#include "domain/drawing/drawing_fixture.hpp"

namespace kestrum::domain {
namespace {

using testing::blank;
using testing::painted;
using testing::Pixels;
using testing::plain_walk;
using G = model::AutoMeasurementGeometry;
using Status = model::AutoMeasurementResultStatus;

constexpr int kW = 40;
constexpr int kH = 30;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Pixels is a set, so where lines overlap, at corners or under wide brushes, a pixel still counts
// once.
void add(Pixels& into, const Pixels& more) { into.insert(more.begin(), more.end()); }

// The default status of Ok lets the geometry test look for its lines in kDecisionOkColour alone.
model::AutoMeasurementToolResult tool(G geometry, Status status = Status::Ok) {
  model::AutoMeasurementToolResult result;
  result.status = status;
  result.geometry = std::move(geometry);
  return result;
}

model::AutoMeasurementCandidateLine edge(double x1, double y1, double x2, double y2) { return {x1, y1, x2, y2, 0, 0}; }

// The positions are the same for every pair: 8.4 rounds to 8 and 30.5 to 31. The points only
// decide how far the two fallback lines extend.
G::EdgePair pair_of_points(model::AutoMeasurementDirection direction, std::vector<model::AutoMeasurementEdgePoint> a,
                           std::vector<model::AutoMeasurementEdgePoint> b) {
  G::EdgePair pair;
  pair.direction = direction;
  pair.first_position = 8.4;
  pair.second_position = 30.5;
  pair.edge_points_a = std::move(a);
  pair.edge_points_b = std::move(b);
  return pair;
}

TEST(AutoMeasurementGeometry, EachKindPaintsThePixelsOfItsLines) {
  struct Case {
    const char* name;
    G geometry;
    Pixels expected;
  };
  G::EdgePair fitted;
  fitted.first_edge = edge(3.4, 2.5, 3.4, 27.0);
  fitted.second_edge = edge(35.0, 2.0, 36.6, 27.2);
  // Fractional ends are rounded before the walk: 2.5 becomes 3, 36.6 becomes 37 and 27.2 becomes
  // 27.
  Pixels both_edges = plain_walk(kW, kH, 3, 3, 3, 27, 3);
  add(both_edges, plain_walk(kW, kH, 35, 2, 37, 27, 3));

  // One NaN coordinate drops the whole second edge but leaves the first one drawn.
  G::EdgePair one_broken = fitted;
  one_broken.second_edge = edge(35.0, kNaN, 36.0, 27.0);
  // Edges win over points: with one edge drawn the points are not used.
  one_broken.edge_points_a = {{1, 1, 0}, {39, 29, 0}};

  // Neither edge is usable here, so the points take over. Those with a NaN or infinite coordinate
  // must be left out of the extent, which then runs from y = 4 to 22.6, rounded to 23.
  G::EdgePair no_finite_edge = pair_of_points(model::AutoMeasurementDirection::Horizontal,
                                              {{5, 4, 0}, {kNaN, 1, 0}}, {{20, 22.6, 0}, {kInf, 29, 0}});
  no_finite_edge.first_edge = edge(kInf, 0, 1, 1);
  Pixels vertical_lines = plain_walk(kW, kH, 8, 4, 8, 23, 3);
  add(vertical_lines, plain_walk(kW, kH, 31, 4, 31, 23, 3));  // 30.5 rounds away from zero

  // For the other directions the positions become rows and the extent comes from the x values of
  // the points, 5 to 20.
  Pixels horizontal_lines = plain_walk(kW, kH, 5, 8, 20, 8, 3);
  // Row 31 with its brush covers rows 30 to 32, below the last image row 29, so this line adds no
  // pixels and only the one at row 8 shows.
  add(horizontal_lines, plain_walk(kW, kH, 5, 31, 20, 31, 3));

  // The rectangle sizes come from the unrounded corners: 16.0 − 6.5 = 9.5 gives a height of 10,
  // where rounded corners would give 16 − 7 = 9. The rectangle held at the corner also keeps its
  // full size, 10 + 5 = 15 by 8 + 3 = 11, instead of being cut to the part inside the image.
  const Case cases[] = {
      {"none", G{}, {}},
      {"rectangle", G{G::Rectangle{4.4, 6.5, 24.4, 16.0}}, testing::plain_outline(kW, kH, 4, 7, 20, 10)},
      {"rectangle held at the top-left corner", G{G::Rectangle{-5, -3, 10, 8}}, testing::plain_outline(kW, kH, 0, 0, 15, 11)},
      {"rectangle turned inside out", G{G::Rectangle{20, 20, 10, 10}}, {}},
      {"rectangle with NaN corners", G{G::Rectangle{kNaN, kNaN, 12, 9}}, {}},
      {"circle of radius 3 in 48 segments", G{G::Circle{20.4, 14.5, 3.0, {}}}, testing::plain_circle(kW, kH, 20, 15, 3, 48)},
      {"circle of radius 10 in 80 segments", G{G::Circle{20, 15, 9.5, {}}}, testing::plain_circle(kW, kH, 20, 15, 10, 80)},
      {"circle whose radius rounds to 0", G{G::Circle{20, 15, 0.49, {}}}, {}},
      {"circle of negative radius", G{G::Circle{20, 15, -4, {}}}, {}},
      {"edge pair with both edges", G{fitted}, both_edges},
      {"edge pair with one finite edge", G{one_broken}, plain_walk(kW, kH, 3, 3, 3, 27, 3)},
      {"horizontal pair from its points", G{no_finite_edge}, vertical_lines},
      {"vertical pair from its points",
       G{pair_of_points(model::AutoMeasurementDirection::Vertical, {{5, 4, 0}}, {{20, 22, 0}})}, horizontal_lines},
      {"any-direction pair from its points",
       G{pair_of_points(model::AutoMeasurementDirection::Any, {{5, 4, 0}}, {{20, 22, 0}})}, horizontal_lines},
      {"pair without edges or finite points",
       G{pair_of_points(model::AutoMeasurementDirection::Horizontal, {{kNaN, 3, 0}}, {})}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new image for each case keeps earlier lines out of the comparison. An empty expected set
    // therefore means that the whole image still has its background.
    ReportImage image = blank(kW, kH);
    draw_auto_measurement_geometry(image, tool(c.geometry));
    EXPECT_EQ(painted(image, kDecisionOkColour), c.expected);
  }
}

TEST(AutoMeasurementGeometry, TheStatusChoosesTheColour) {
  // The colours are written out as numbers, so a changed colour in the drawing code fails here.
  // Statuses without a verdict share the green of Ok, except NotSupported, which is drawn like
  // Warning.
  const std::pair<Status, RgbColour> cases[] = {
      {Status::NotRun, {86, 215, 170}},      {Status::Measured, {86, 215, 170}}, {Status::Ok, {86, 215, 170}},
      {Status::NotEvaluated, {86, 215, 170}}, {Status::NotSupported, {255, 190, 92}},
      {Status::Warning, {255, 190, 92}},     {Status::Ng, {245, 82, 73}},     {Status::Error, {245, 82, 73}}};
  for (const auto& [status, colour] : cases) {
    SCOPED_TRACE(static_cast<int>(status));
    ReportImage image = blank(kW, kH);
    draw_auto_measurement_geometry(image, tool(G{G::Rectangle{2, 2, 12, 12}}, status));
    EXPECT_EQ(painted(image, colour), testing::plain_outline(kW, kH, 2, 2, 10, 10));
  }
}

TEST(CircleOutline, SegmentCountsFollowTheRadiusInSixtyFourBits) {
  // The count is 8·r but at least 48: radius 6 gives exactly 48 and radius 7 gives 56. The large
  // radii straddle the 32-bit limits: 268'435'456 × 8 is 2^31, one more than a signed value holds,
  // and 536'870'912 × 8 is 2^32, which would wrap to 0.
  const std::pair<std::int32_t, std::uint64_t> cases[] = {
      {1, 48},
      {6, 48},
      {7, 56},
      {10, 80},
      {268'435'455, 2'147'483'640u},
      {268'435'456, 2'147'483'648u},
      {536'870'912, 4'294'967'296u},
      {std::numeric_limits<std::int32_t>::max(), 17'179'869'176u}};
  for (const auto& [radius, segments] : cases) EXPECT_EQ(circle_segment_count(radius), segments) << radius;
}

TEST(CircleOutline, TheLargestRadiusDrawsItsArcAtTheCostOfWhatItShows) {
  // Centre 2^31 − 1 pixels to the left: the arc crosses the image as a column at x = 20. With
  // a count that fell back to 48 its first segment would cut across the picture instead.
  constexpr std::int32_t r = std::numeric_limits<std::int32_t>::max();
  ReportImage image = blank(kW, kH);
  // The centre 20 − r still fits in 32 bits, and the rightmost point of the circle is x = 20. Over
  // 15 rows the arc bends by about 15² / 2r, far below one pixel, so the brush paints the straight
  // columns 19 to 21. Visiting all 17 billion segments would break the work limit.
  const std::uint64_t work = draw_circle_outline(image, 20 - r, 15, r, kDecisionOkColour, 3);
  EXPECT_LE(work, 20'000u);
  EXPECT_EQ(painted(image, kDecisionOkColour), testing::square(19, 0, 21, kH - 1));
}

}  // namespace
}  // namespace kestrum::domain
