// Thick lines and ROI outlines on a small image, checked pixel by pixel against the painted
// set each rule gives: brush sizes, clipping at the image edges, zero-sized rectangles, and
// coordinates far outside the image.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "domain/drawing/draw_rect_outline.hpp"
#include "domain/drawing/draw_thick_line.hpp"

namespace kestrum::domain {
namespace {

constexpr RgbColour kInk{30, 221, 190};

ReportImage blank(std::uint32_t width, std::uint32_t height) {
  return ReportImage{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3, 7)};
}

using Pixels = std::set<std::pair<int, int>>;

// Every pixel painted in ink; any other change to the image fails the test.
Pixels painted(const ReportImage& image) {
  Pixels out;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::size_t at = (std::size_t{y} * image.width + x) * 3;
      const RgbColour pixel{image.bytes[at], image.bytes[at + 1], image.bytes[at + 2]};
      if (pixel == kInk) {
        out.insert({static_cast<int>(x), static_cast<int>(y)});
      } else {
        EXPECT_EQ(pixel, (RgbColour{7, 7, 7})) << x << "," << y;
      }
    }
  }
  return out;
}

Pixels square(int x0, int y0, int x1, int y1) {
  Pixels out;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) out.insert({x, y});
  }
  return out;
}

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
