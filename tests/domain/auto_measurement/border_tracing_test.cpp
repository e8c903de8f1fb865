// Border following of circle edge maps: the borders of small drawn maps, and the engine's
// tracer held to a plain step-by-step tracing of the same rules on seeded random maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "domain/auto_measurement/border_tracing.hpp"
#include "domain/auto_measurement/circle_candidates.hpp"
#include "domain/auto_measurement/circle_edge_map.hpp"

namespace am = kestrum::domain::auto_measurement;
using am::EdgeBorder;

namespace {

// Flattens the drawing row by row. The rows must be equally long, because the tests take the width
// from the first row alone.
std::vector<std::uint8_t> classes_of(const std::vector<std::string>& rows) {
  std::vector<std::uint8_t> classes;
  for (const auto& row : rows)
    for (char c : row) classes.push_back(c == '#' ? am::kEdgeAccepted : am::kEdgeNone);
  return classes;
}

// The tracing rules written out one step at a time on the framed label image: a pixel becomes
// −NBD only when its right neighbour is a 0-pixel passed over by this step's search.
namespace plain {

// Steps to the eight neighbours, starting at the right. As y grows downwards, a rising index turns
// clockwise on the screen, with 2 pointing down, 4 left and 6 up.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// Labels: 0 is background, 1 an edge pixel not yet walked, and plus or minus nbd a pixel on a
// walked border. Each border is walked to its end before the raster scan goes on, since the labels
// it leaves decide which later pixels may start a border. Borders come out in the raster order of
// their start pixels.
std::vector<EdgeBorder> trace(const std::vector<std::uint8_t>& classes, int w, int h) {
  // A frame of zeros one pixel wide surrounds the map, so the neighbour lookups need no bounds
  // checks. Recorded points subtract 1 again to return to map coordinates.
  const int stride = w + 2;
  std::vector<std::int32_t> f(static_cast<std::size_t>(stride * (h + 2)), 0);
  const auto at = [&](int x, int y) -> std::int32_t& { return f[static_cast<std::size_t>(y * stride + x)]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (classes[static_cast<std::size_t>(y * w + x)] == am::kEdgeAccepted) at(x + 1, y + 1) = 1;
  const std::size_t cap = 2 * static_cast<std::size_t>(stride) * static_cast<std::size_t>(h + 2);
  std::vector<EdgeBorder> borders;
  // Numbering starts from 1 and is raised before use, so the first border is labelled 2 and cannot
  // be confused with an unwalked pixel.
  std::int32_t nbd = 1;
  for (int y = 1; y <= h; ++y) {
    for (int x = 1; x <= w; ++x) {
      int start;
      // An outer border starts at an unwalked pixel with background on its left. A hole border
      // starts at a pixel with background on its right, walked or not, unless a negative label
      // shows that this side has already been followed. A pixel with background on both sides
      // counts as outer.
      if (at(x, y) == 1 && at(x - 1, y) == 0) {
        start = 4;
      } else if (at(x, y) >= 1 && at(x + 1, y) == 0) {
        start = 0;
      } else {
        continue;
      }
      if (nbd == std::numeric_limits<std::int32_t>::max()) return borders;
      ++nbd;
      int qd = -1;
      // The first search turns clockwise away from the background pixel that made this a start.
      // The neighbour it finds is the one from which the walk will finally return.
      for (int s = 1; s <= 8 && qd < 0; ++s) {
        const int d = (start + s) % 8;
        if (at(x + kDx[d], y + kDy[d]) != 0) qd = d;
      }
      EdgeBorder border;
      // Without any neighbour there is nothing to walk, so the border is this one point.
      if (qd < 0) {
        at(x, y) = -nbd;
        borders.push_back({{double(x - 1), double(y - 1)}});
        continue;
      }
      const int qx = x + kDx[qd], qy = y + kDy[qd];
      int px = qx, py = qy, cx = x, cy = y;
      // The cap of twice the framed area bounds the walk in case the closing condition is not met.
      while (border.size() < cap) {
        int back = 0;
        while (cx + kDx[back] != px || cy + kDy[back] != py) ++back;
        // The search turns counter-clockwise from the previous pixel and reaches that pixel itself
        // at the eighth step. At the tip of an open curve it therefore finds the way back.
        int nx = px, ny = py;
        bool right_zero_examined = false;
        for (int s = 1; s <= 8; ++s) {
          const int d = (back - s + 8) % 8;
          if (at(cx + kDx[d], cy + kDy[d]) != 0) {
            nx = cx + kDx[d];
            ny = cy + kDy[d];
            break;
          }
          if (d == 0) right_zero_examined = true;
        }
        // The negative label replaces a positive one. In a vertical line a middle pixel becomes 2
        // on the way down and −2 on the way up, when its right side is passed over, so no hole
        // border starts there afterwards.
        if (right_zero_examined) {
          at(cx, cy) = -nbd;
        } else if (at(cx, cy) == 1) {
          at(cx, cy) = nbd;
        }
        border.push_back({double(cx - 1), double(cy - 1)});
        // Reaching the start pixel is not enough, because a border can pass through it midway. The
        // walk closes only when it enters the start from the neighbour found first. The start is
        // then not recorded twice: a line of four pixels gives 1, 2, 3, 4, 3, 2.
        if (nx == x && ny == y && cx == qx && cy == qy) break;
        px = cx;
        py = cy;
        cx = nx;
        cy = ny;
      }
      borders.push_back(std::move(border));
    }
  }
  return borders;
}

}  // namespace plain

}  // namespace

// Start pixel, direction and order of the borders are all part of the comparison. Outer borders
// run counter-clockwise on the screen and the hole border clockwise, cutting the ring's corners by
// diagonal steps.
TEST(BorderTracing, DrawnMaps) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
    std::vector<EdgeBorder> borders;
  } cases[] = {
      {"a ring one pixel wide yields its outer and its hole border",
       {".....", ".###.", ".#.#.", ".###.", "....."},
       {{{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}}, {{1, 2}, {2, 1}, {3, 2}, {2, 3}}}},
      {"an open curve is walked out along one side and back along the other",
       {"......", ".####.", "......"},
       {{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {3, 1}, {2, 1}}}},
      {"a vertical open curve starts no hole border on its right side",
       {"...", ".#.", ".#.", ".#.", "..."},
       {{{1, 1}, {1, 2}, {1, 3}, {1, 2}}}},
      {"a single pixel is a border of one point", {"...", ".#.", "..."}, {{{1, 1}}}},
      {"an empty map has no border", {"....", "....", "...."}, {}},
  };
  for (const auto& c : cases) {
    const auto w = static_cast<std::uint32_t>(c.rows.front().size());
    const auto h = static_cast<std::uint32_t>(c.rows.size());
    EXPECT_EQ(am::trace_edge_borders(classes_of(c.rows), w, h), c.borders) << c.name;
  }
}

// The outer border of the 6 × 6 square has 4 × 5 = 20 pixels. The hole is 2 × 2 and touches 8
// pixels side on, while its diagonal corners are skipped.
TEST(BorderTracing, ThickRingGivesOuterAndHoleBorders) {
  const std::vector<std::string> rows{"........", ".######.", ".######.", ".##..##.",
                                      ".##..##.", ".######.", ".######.", "........"};
  const auto borders = am::trace_edge_borders(classes_of(rows), 8, 8);
  ASSERT_EQ(borders.size(), 2u);
  EXPECT_EQ(borders[0].front(), (am::PlanePoint{1, 1}));
  EXPECT_EQ(borders[0].size(), 20u);
  EXPECT_EQ(borders[1].front(), (am::PlanePoint{2, 3}));
  EXPECT_EQ(borders[1].size(), 8u);
}

// A rasterised circle one pixel wide, as the edge map of a disc is: the hole border runs the
// same circle again, so the search sees it twice.
TEST(BorderTracing, OnePixelCircleIsTracedOutsideAndInside) {
  const std::uint32_t w = 41, h = 41;
  std::vector<std::uint8_t> classes(w * h, am::kEdgeNone);
  // Half-degree steps on a radius of 15 are about 0.13 pixels apart, so rounding leaves no gap in
  // the circle.
  for (int i = 0; i < 720; ++i) {
    const double a = i * 3.14159265358979323846 / 360.0;
    const auto x = static_cast<std::uint32_t>(std::lround(20 + 15 * std::cos(a)));
    const auto y = static_cast<std::uint32_t>(std::lround(20 + 15 * std::sin(a)));
    classes[y * w + x] = am::kEdgeAccepted;
  }
  const auto borders = am::trace_edge_borders(classes, w, h);
  ASSERT_EQ(borders.size(), 2u);
  EXPECT_GT(borders[0].size(), 80u);
  EXPECT_GT(borders[1].size(), 80u);
  const auto candidate = am::search_circle_candidates(borders, w, h);
  ASSERT_TRUE(candidate);
  EXPECT_NEAR(candidate->radius, 15.0, 1.0);
}

// Random maps of every density, with rings and lines drawn in, on planes from 1 × 1 up: the
// cases where skipping empty stretches or reusing a direction could lose or add a border.
TEST(BorderTracing, MatchesThePlainTracing) {
  // The fixed seed makes every run draw the same maps, so a reported trial number can be
  // reproduced.
  std::uint64_t state = 0x51a4e6b1d2c3f987ULL;
  const auto next = [&state](std::uint64_t n) { return am::xorshift_next(state) % n; };
  std::size_t total_borders = 0;
  for (int trial = 0; trial < 400; ++trial) {
    // The first 100 trials stay within 8 × 8, where frame and corner cases are frequent.
    const auto w = static_cast<int>(1 + next(trial < 100 ? 8 : 70));
    const auto h = static_cast<int>(1 + next(trial < 100 ? 8 : 50));
    std::vector<std::uint8_t> classes(static_cast<std::size_t>(w * h), am::kEdgeNone);
    const std::uint64_t density = next(100);
    for (auto& c : classes) {
      if (next(100) < density / 3) c = am::kEdgeAccepted;
      else if (next(50) == 0) c = static_cast<std::uint8_t>(1 + next(2));  // weak and strong are not edges
    }
    // Up to three rings are drawn. Their centres lie in the plane but radii reach almost 21, so
    // many are clipped to open arcs by the bounds check below.
    for (std::uint64_t ring = next(4); ring-- > 0;) {
      const double cx = static_cast<double>(next(static_cast<std::uint64_t>(w)));
      const double cy = static_cast<double>(next(static_cast<std::uint64_t>(h)));
      const double r = 1.0 + static_cast<double>(next(20));
      for (int i = 0; i < 400; ++i) {
        const long x = std::lround(cx + r * std::cos(i * 0.0157079632679));
        const long y = std::lround(cy + r * std::sin(i * 0.0157079632679));
        if (x >= 0 && x < w && y >= 0 && y < h) classes[static_cast<std::size_t>(y * w + x)] = am::kEdgeAccepted;
      }
    }
    const auto engine = am::trace_edge_borders(classes, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    const auto expected = plain::trace(classes, w, h);
    ASSERT_EQ(engine, expected) << "trial " << trial << ", " << w << " x " << h;
    total_borders += expected.size();
  }
  // Shows that the comparison did not pass merely on empty maps.
  EXPECT_GT(total_borders, 2000u);
}
