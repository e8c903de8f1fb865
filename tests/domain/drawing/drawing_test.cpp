// Thick lines and ROI outlines on a small image, checked pixel by pixel against the painted
// set each rule gives: brush sizes, clipping at the image edges, zero-sized rectangles,
// coordinates far outside the image, and the bounded drawing against the plain walk.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>
#include <utility>

#include "domain/drawing/draw_rect_outline.hpp"
#include "domain/drawing/draw_thick_line.hpp"
#include "domain/drawing/drawing_fixture.hpp"

namespace kestrum::domain {
namespace {

constexpr RgbColour kInk{30, 221, 190};

using testing::blank;
using testing::Pixels;
using testing::plain_walk;
using testing::square;

Pixels painted(const ReportImage& image) { return testing::painted(image, kInk); }

TEST(ThickLine, BrushSideFollowsTheThicknessAndClipsAtTheEdges) {
  struct Case {
    const char* name;
    std::int32_t x0, y0, x1, y1;
    std::uint32_t thickness;
    Pixels expected;
  };
  const Case cases[] = {
      {"a point, thickness 1", 3, 3, 3, 3, 1, {{3, 3}}},
      {"thickness 2 is a single pixel", 3, 3, 3, 3, 2, {{3, 3}}},
      {"thickness 3 is a 3 x 3 brush", 3, 3, 3, 3, 3, square(2, 2, 4, 4)},
      {"thickness 5 is a 5 x 5 brush", 4, 4, 4, 4, 5, square(2, 2, 6, 6)},
      {"horizontal, both ends included", 1, 2, 4, 2, 1, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      {"drawn backwards", 4, 2, 1, 2, 1, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      {"diagonal", 0, 0, 3, 3, 1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"shallow slope steps once", 0, 0, 4, 1, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {"a brush over the corner is clipped", 0, 0, 0, 0, 3, square(0, 0, 1, 1)},
      {"a line outside the image paints nothing", -5, -5, -2, -9, 3, {}},
      {"a line crossing in from outside", -3, 5, 2, 5, 1, {{0, 5}, {1, 5}, {2, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportImage image = blank(10, 8);
    draw_thick_line(image, c.x0, c.y0, c.x1, c.y1, kInk, c.thickness);
    EXPECT_EQ(painted(image), c.expected);
  }
}

TEST(ThickLine, PaintsExactlyThePixelsOfThePlainWalk) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> coordinate(-40, 50);
  std::uniform_int_distribution<std::uint32_t> thickness(0, 11);
  for (int round = 0; round < 3000; ++round) {
    const int x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random), y1 = coordinate(random);
    const std::uint32_t t = thickness(random);
    ReportImage image = blank(23, 17);
    draw_thick_line(image, x0, y0, x1, y1, kInk, t);
    ASSERT_EQ(painted(image), plain_walk(23, 17, x0, y0, x1, y1, t))
        << "(" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << ") thickness " << t;
  }
}

// Ends at the limits of the coordinates and brushes wider than anything on screen cost what a
// line across the image costs; the pixels are those the walk gives there.
TEST(ThickLine, FarEndsAndHugeBrushesFinishWithinTheImagesBound) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::uint32_t huge = 200'000'001;  // a brush radius of 10^8
  Pixels all = square(0, 0, 11, 8);
  Pixels diagonal;
  for (int i = 0; i < 9; ++i) diagonal.insert({i, i});
  // From kMin to kMax in x the walk has its halfway step at x = 0: y is 3 left of it, 4 from it.
  Pixels row_four;
  for (int x = 0; x < 12; ++x) row_four.insert({x, 4});
  struct Case {
    const char* name;
    std::int32_t x0, y0, x1, y1;
    std::uint32_t thickness;
    Pixels expected;
  };
  const Case cases[] = {
      {"a huge brush across the image", -5, 4, 20, 4, huge, all},
      {"a huge brush far away", kMin, kMin, kMin + 10, kMin, huge, {}},
      {"a huge brush whose edge just reaches", -100'000'000, 4, -100'000'000, 4, huge, square(0, 0, 0, 8)},
      {"the full diagonal of the coordinates", kMin, kMin, kMax, kMax, 1, diagonal},
      {"the full width at a shallow slope", kMin, 3, kMax, 4, 1, row_four},
      {"the full height, one column", 5, kMin, 5, kMax, 3, square(4, 0, 6, 8)},
      {"the widest brush of all", kMax, kMax, kMin, kMin, std::numeric_limits<std::uint32_t>::max(), all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportImage image = blank(12, 9);
    const std::uint64_t work = draw_thick_line(image, c.x0, c.y0, c.x1, c.y1, kInk, c.thickness);
    EXPECT_LE(work, 9u * (12u + 1u));
    EXPECT_EQ(painted(image), c.expected);
  }
}

TEST(RectOutline, AFiveByFiveRoiAtTheOriginPaintsItsBorderAndOneStepEachSide) {
  ReportImage image = blank(10, 10);
  draw_rect_outline(image, model::Roi{0, 0, 5, 5}, kInk);
  Pixels expected = square(0, 0, 5, 5);
  expected.erase({2, 2});  // the one pixel two steps inside every edge
  EXPECT_EQ(painted(image), expected);
}

TEST(RectOutline, EdgesAndDegenerateRectangles) {
  struct Case {
    const char* name;
    model::Roi rect;
    Pixels expected;
  };
  Pixels ring = square(0, 0, 8, 7);
  for (const auto& inner : square(3, 3, 5, 4)) ring.erase(inner);
  const Case cases[] = {
      {"zero width draws nothing", {2, 2, 0, 4}, {}},
      {"zero height draws nothing", {2, 2, 4, 0}, {}},
      {"one pixel is a 3 x 3 block", {4, 4, 1, 1}, square(3, 3, 5, 5)},
      {"inside: the edges' brushes make a ring", {1, 1, 7, 6}, ring},
      {"ending at the image's last pixel", {5, 5, 5, 5}, [] {
         Pixels p = square(4, 4, 9, 9);
         p.erase({7, 7});
         return p;
       }()},
      {"far outside, ends saturate", {4000000000u, 3, 4000000000u, 2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportImage image = blank(10, 10);
    draw_rect_outline(image, c.rect, kInk);
    EXPECT_EQ(painted(image), c.expected);
  }
}

}  // namespace
}  // namespace kestrum::domain
