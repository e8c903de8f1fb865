// Circle edge map, border tracing, candidate search and the circle diameter tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <cmath>
#include <compare>
#include <numbers>
#include <optional>

#include "domain/auto_measurement/border_tracing.hpp"
#include "domain/auto_measurement/circle_candidates.hpp"
#include "domain/auto_measurement/circle_diameter_tool.hpp"
#include "domain/auto_measurement/circle_edge_map.hpp"
#include "domain/image/gaussian_blur5.hpp"
#include "domain/image/sobel.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementEvaluationMode;
using kestrum::model::AutoMeasurementGeometryCircle;
using kestrum::model::AutoMeasurementQualityLevel;
using kestrum::model::AutoMeasurementResultStatus;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;

// A threshold of 0 stands for 30 and others are held to 10 to 180. The high threshold is three
// times the low one, capped at 255: 60 gives 180, while 100 would give 300 and is cut.
TEST(CircleThresholds, LowAndHighPairs) {
  const struct {
    std::uint8_t threshold;
    double low;
    double high;
  } cases[] = {{0, 30, 90}, {5, 10, 30}, {200, 180, 255}, {9, 10, 30}, {100, 100, 255}, {60, 60, 180}};
  for (const auto& c : cases) {
    EXPECT_EQ(am::circle_low_threshold(c.threshold), c.low) << int(c.threshold);
    EXPECT_EQ(am::circle_high_threshold(am::circle_low_threshold(c.threshold)), c.high) << int(c.threshold);
  }
}

TEST(CircleEdgeMap, FlatPlaneHasNoEdges) {
  const auto plane = kestrum::test::uniform_plane(30, 30, 90);
  const auto classes = am::detect_circle_edges(plane.pixels, 30, 30, 30);
  EXPECT_EQ(std::count(classes.begin(), classes.end(), am::kEdgeAccepted), 0);
  EXPECT_TRUE(am::trace_edge_borders(classes, 30, 30).empty());
}

// The step lies between columns 0 and 1, so column 0 would be an obvious edge if the outer columns
// were classified. The test looks at the left and right columns.
TEST(CircleEdgeMap, EdgesNeverTouchTheOuterFrame) {
  const auto plane = kestrum::test::make_plane(20, 20, [](std::uint32_t x, std::uint32_t) { return std::uint8_t(x < 1 ? 0 : 255); });
  const auto classes = am::detect_circle_edges(plane.pixels, 20, 20, 30);
  for (std::uint32_t y = 0; y < 20; ++y) {
    EXPECT_NE(classes[y * 20 + 0], am::kEdgeAccepted);
    EXPECT_NE(classes[y * 20 + 19], am::kEdgeAccepted);
  }
}

// The centre of the four samples is their mean, 15. The point (−3, 7) is pulled to column 0, row
// 1, which holds 20.
TEST(CircleEdgeMap, BilinearSampleIsClampedAndInterpolated) {
  const std::vector<float> plane{0.0f, 10.0f, 20.0f, 30.0f};
  EXPECT_EQ(am::sample_bilinear(plane, 2, 2, 0.5, 0.5), 15.0f);
  EXPECT_EQ(am::sample_bilinear(plane, 2, 2, -3.0, 7.0), 20.0f);
}

namespace {

// The edge map as defined, step by step: the Sobel operators with mirrored borders, a thin
// plane of its own, classification of every pixel, hysteresis from strong pixels.
std::vector<std::uint8_t> plain_edge_map(const std::vector<std::uint8_t>& plane, std::uint32_t w, std::uint32_t h,
                                         double low) {
  std::vector<std::uint8_t> classes(plane.size(), am::kEdgeNone);
  // Planes below 3 × 3 have no interior pixel, so nothing can be an edge.
  if (w < 3 || h < 3) return classes;
  const double high = std::min(3.0 * low, 255.0);
  // Magnitudes are kept as float and compared after that rounding. Computing them in double could
  // decide a tie differently from the engine. The outer frame stays 0 and so cannot become an
  // edge.
  std::vector<float> magnitude(plane.size(), 0.0f), thin(plane.size(), 0.0f);
  for (std::uint32_t y = 1; y + 1 < h; ++y)
    for (std::uint32_t x = 1; x + 1 < w; ++x)
      magnitude[y * w + x] = static_cast<float>(std::fabs(kestrum::domain::sobel_x(plane, w, h, x, y)) +
                                                std::fabs(kestrum::domain::sobel_y(plane, w, h, x, y)));
  for (std::uint32_t y = 1; y + 1 < h; ++y) {
    for (std::uint32_t x = 1; x + 1 < w; ++x) {
      const float m = magnitude[y * w + x];
      // The threshold is tested on the sum of the absolute gradients, whereas the direction below
      // is normalised by their Euclidean length.
      if (m < low) continue;
      const double gx = kestrum::domain::sobel_x(plane, w, h, x, y);
      const double gy = kestrum::domain::sobel_y(plane, w, h, x, y);
      const double n = std::hypot(gx, gy);
      // Keeps the divisions by n below from a zero length. With low at least 10, as in this test,
      // n is at least about 7.07 here.
      if (n <= 2.220446049250313e-16) continue;
      // A pixel survives only if it is at least as strong as the interpolated magnitudes one pixel
      // behind and ahead along its gradient. As equality passes, two equal pixels across a sharp
      // step both remain.
      const float behind = am::sample_bilinear(magnitude, w, h, x - gx / n, y - gy / n);
      const float ahead = am::sample_bilinear(magnitude, w, h, x + gx / n, y + gy / n);
      if (m >= behind && m >= ahead) thin[y * w + x] = m;
    }
  }
  for (std::size_t i = 0; i < plane.size(); ++i) {
    classes[i] = thin[i] >= high ? am::kEdgeStrong : thin[i] >= low ? am::kEdgeWeak : am::kEdgeNone;
  }
  // Strong pixels are accepted outright and spread to weak ones through all eight neighbours. A
  // weak pixel without such a chain to a strong one keeps its weak class, which also takes part in
  // the comparison with the engine.
  for (std::size_t start = 0; start < plane.size(); ++start) {
    if (classes[start] != am::kEdgeStrong) continue;
    classes[start] = am::kEdgeAccepted;
    std::vector<std::size_t> stack{start};
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      // Signed coordinates let the neighbour loops reach −1, which the bounds check then rejects.
      const auto px = static_cast<std::int64_t>(i % w), py = static_cast<std::int64_t>(i / w);
      for (std::int64_t ny = py - 1; ny <= py + 1; ++ny) {
        for (std::int64_t nx = px - 1; nx <= px + 1; ++nx) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          auto& c = classes[static_cast<std::size_t>(ny * w + nx)];
          if (c == am::kEdgeWeak || c == am::kEdgeStrong) {
            // Marking a pixel before it is pushed keeps it from entering the stack a second time.
            c = am::kEdgeAccepted;
            stack.push_back(static_cast<std::size_t>(ny * w + nx));
          }
        }
      }
    }
  }
  return classes;
}

}  // namespace

// Smoothed discs, rings and noise on planes from 1 × 1 up, at several thresholds: the edge
// map equals the plain one pixel for pixel.
TEST(CircleEdgeMap, MatchesThePlainDefinition) {
  // Fixed seed, so a failing trial number names the same plane on each run. The order of the draws
  // below is part of that.
  std::uint64_t state = 0x8c3f1d2e4b5a6978ULL;
  const auto next = [&state](std::uint32_t n) { return static_cast<std::uint32_t>(am::xorshift_next(state) % n); };
  std::size_t edge_pixels = 0;
  for (int trial = 0; trial < 300; ++trial) {
    // The first 50 trials stay within 6 × 6 and so include planes too small to have an interior.
    const std::uint32_t w = 1 + next(trial < 50 ? 6 : 90), h = 1 + next(trial < 50 ? 6 : 70);
    const double cx = next(w * 10) / 10.0, cy = next(h * 10) / 10.0, r = 1.0 + next(400) / 10.0;
    const std::uint32_t noise = next(60);
    const auto inside = static_cast<std::uint8_t>(next(256)), outside = static_cast<std::uint8_t>(next(256));
    auto plane = kestrum::test::disc_plane(w, h, cx, cy, r, inside, outside);
    // The noise is centred near zero: a value of 20 adds −10 to 10. The sum is clamped as an int
    // before the cast, since a byte would wrap round and create false edges.
    for (auto& v : plane.pixels) v = static_cast<std::uint8_t>(std::clamp<int>(v + static_cast<int>(next(noise + 1)) - static_cast<int>(noise / 2), 0, 255));
    const auto smoothed = kestrum::domain::gaussian_blur5(plane.pixels, w, h);
    // Two trials in five sit on the ends of the range, 10 and 180. The others draw a whole number
    // from 10 to 180.
    const double low = trial % 5 == 0 ? 10.0 : trial % 5 == 1 ? 180.0 : 10.0 + next(171);
    const auto engine = am::detect_circle_edges(smoothed, w, h, low);
    ASSERT_EQ(engine, plain_edge_map(smoothed, w, h, low)) << "trial " << trial << ", " << w << " x " << h;
    edge_pixels += static_cast<std::size_t>(std::count(engine.begin(), engine.end(), am::kEdgeAccepted));
  }
  // Keeps the test from passing on planes that are mostly without edges.
  EXPECT_GT(edge_pixels, 10000u);
}

// The shifts 13, 7 and 17 take 1 to 0x2001, 0x2041 and 0x40822041, which is 1082269761. The
// returned number is the new state itself, so the search depends on both together.
TEST(CircleCandidates, XorshiftStep) {
  std::uint64_t s = 1;
  EXPECT_EQ(am::xorshift_next(s), 1082269761ULL);
  EXPECT_EQ(s, 1082269761ULL);
}

// Fewer than three points enclose no area and give 0. The square follows 4π times area over
// squared perimeter: 4π × 100 / 1600 = π / 4, with the side from the last point to the first
// included.
TEST(CircleCandidates, PolygonCircularity) {
  EXPECT_EQ(am::polygon_circularity(std::vector<am::PlanePoint>{{0, 0}, {1, 1}}), 0.0);
  const std::vector<am::PlanePoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_DOUBLE_EQ(am::polygon_circularity(square), std::numbers::pi / 4.0);
}

// The same figures earn grade 2 for a circle taken from a border and only 1 for a sampled one. The
// comparison is strict: an equal score does not replace the earlier circle, while the next larger
// double does.
TEST(CircleCandidates, SampledCirclesNeedMoreCoverageForTheTopGrade) {
  am::CircleCandidate c;
  c.radius = 50;
  c.residual = 0.5;
  c.coverage = 0.85;
  c.circularity = 0.9;
  c.score = 0.9;
  c.inside = true;
  EXPECT_EQ(am::grade_circle_quality(c), 2);
  c.sampled = true;
  EXPECT_EQ(am::grade_circle_quality(c), 1);
  am::CircleCandidate equal = c;
  EXPECT_FALSE(am::is_better_circle(equal, c));
  equal.score = std::nextafter(c.score, 1.0);
  EXPECT_TRUE(am::is_better_circle(equal, c));
}

// The first two points span the diameter. The other two lie 3 from the centre and must not enlarge
// the circle.
TEST(CircleCandidates, EnclosingCircleOfFourPoints) {
  const auto circle = am::minimum_enclosing_circle({{0, 0}, {10, 0}, {5, 3}, {5, -3}});
  EXPECT_DOUBLE_EQ(circle.centre_x, 5.0);
  EXPECT_DOUBLE_EQ(circle.centre_y, 0.0);
  EXPECT_DOUBLE_EQ(circle.radius, 5.0);
}

// Three points in all are too few for either stage: a border needs 20 points to be a candidate
// itself, and the sampling needs 20 in its pool.
TEST(CircleCandidates, NothingFromShortBorders) {
  const std::vector<am::EdgeBorder> borders{{{1, 1}, {2, 2}}, {{5, 5}}};
  EXPECT_FALSE(am::search_circle_candidates(borders, 50, 50));
}

TEST(CircleDiameterTool, MeasuresADisc) {
  const auto plane = kestrum::test::disc_plane(200, 160, 90.3, 70.6, 40.0);
  // The disc reaches from 50.3 to 130.3 across and from 30.6 to 110.6 down, wholly within this
  // region. Relative to the region its centre is (60.3, 60.6), so the checks below would fail if
  // the origin were not added back.
  const Roi roi{30, 10, 120, 120};
  auto tool = kestrum::test::make_tool(AutoMeasurementToolType::CircleDiameter, roi);
  const auto result = am::measure_circle_diameter(plane.pixels, 200, 160, std::nullopt, tool, roi);
  ASSERT_EQ(result.values.size(), 1u);
  EXPECT_EQ(result.values[0].label, "Diameter");
  EXPECT_NEAR(result.values[0].pixels, 80.0, 2.5);
  EXPECT_EQ(result.quality.level, AutoMeasurementQualityLevel::Good);
  EXPECT_EQ(result.quality.message, "Circle measured.");
  EXPECT_FALSE(result.quality.edge_pair);
  const auto* circle = std::get_if<AutoMeasurementGeometryCircle>(&result.geometry.value);
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->center_x, 90.3, 1.0);  // frame pixels
  EXPECT_NEAR(circle->center_y, 70.6, 1.0);
  EXPECT_LE(circle->edge_points.size(), 240u);
  EXPECT_EQ(circle->edge_points.front().strength, 1.0);
  // Exact equality holds because the shown value is derived from the very radius stored in the
  // geometry.
  EXPECT_EQ(result.values[0].pixels, 2.0 * circle->radius_pixels);
}

// The search draws pseudo-random triples, so equal input gives equal output only if the generator
// is seeded afresh for each call and keeps no state between calls.
TEST(CircleDiameterTool, IsDeterministic) {
  const auto plane = kestrum::test::disc_plane(120, 120, 60.4, 59.7, 35.0);
  const Roi roi{0, 0, 120, 120};
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::CircleDiameter, roi);
  const auto a = am::measure_circle_diameter(plane.pixels, 120, 120, std::nullopt, tool, roi);
  const auto b = am::measure_circle_diameter(plane.pixels, 120, 120, std::nullopt, tool, roi);
  EXPECT_EQ(a, b);
}

// The regions are too narrow for an interior, large enough but flat, and a single pixel. All end
// in the same warning with no values, so a caller need not tell these cases apart.
TEST(CircleDiameterTool, RefusesWithoutACircle) {
  const auto plane = kestrum::test::uniform_plane(60, 60, 100);
  for (const Roi roi : {Roi{0, 0, 2, 50}, Roi{0, 0, 60, 60}, Roi{5, 5, 1, 1}}) {
    const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::CircleDiameter, roi);
    const auto result = am::measure_circle_diameter(plane.pixels, 60, 60, std::nullopt, tool, roi);
    EXPECT_EQ(result.status, AutoMeasurementResultStatus::Warning);
    EXPECT_EQ(result.message, "Circle not found.");
    EXPECT_EQ(result.quality.message, "Circle not found.");
    EXPECT_TRUE(result.values.empty());
  }
}

// The step is the whole part of the count divided by 240. For 1000 points it is 4, which would
// give 250, and the list is cut at 240. For 300 points it is 1, so the first 240 are taken as they
// are and the last one has x 239.
TEST(CircleDiameterTool, EdgePointsAreThinnedToAtMost240) {
  am::CircleCandidate c;
  for (int i = 0; i < 1000; ++i) c.points.push_back({double(i), 0});
  const auto thinned = am::circle_geometry_edge_points(c, Roi{10, 20, 5, 5});
  ASSERT_EQ(thinned.size(), 240u);
  EXPECT_EQ(thinned[1].x, 14.0);  // every 4th point, in frame pixels
  EXPECT_EQ(thinned[1].y, 20.0);
  c.points.resize(300);
  const auto first = am::circle_geometry_edge_points(c, Roi{0, 0, 5, 5});
  ASSERT_EQ(first.size(), 240u);
  EXPECT_EQ(first.back().x, 239.0);
}

// Pinned outcomes of the seeded search: the draw order, the sums and the "strictly better"
// replacement must not drift. The second case halves every border, so that sampled circles
// compete on less support.
TEST(CircleCandidates, SeededSearchIsPinned) {
  auto plane = kestrum::test::disc_plane(100, 90, 47.3, 44.8, 27.6, 210, 40);
  for (std::uint32_t y = 0; y < 90; ++y)
    for (std::uint32_t x = 0; x < 100; ++x)
      if ((x * 7 + y * 3) % 11 == 0) plane.at(x, y) = std::uint8_t(plane.at(x, y) ^ 8);
  // The pixel changes above spoil the symmetry of the disc, so candidates differ slightly in score
  // and the pinned values depend on which one wins.
  const auto smoothed = kestrum::domain::gaussian_blur5(plane.pixels, 100, 90);
  const auto borders = am::trace_edge_borders(am::detect_circle_edges(smoothed, 100, 90, 30), 100, 90);
  // The thin rim is walked once outside and once inside, which makes two borders of nearly equal
  // length.
  ASSERT_EQ(borders.size(), 2u);
  EXPECT_EQ(borders[0].size(), 157u);
  EXPECT_EQ(borders[1].size(), 154u);
  // The values are hexadecimal doubles and are compared for equality, so a change in the order of
  // a summation can already show up here. The initialisers below follow this field order.
  struct Pinned {
    double score, radius, residual, coverage, centre_x, centre_y;
    std::size_t points;
  };
  const Pinned pinned[2] = {
      {0x1.f10e6e8ae232bp-1, 0x1.b9ac90ad3c67bp+4, 0x1.2d76ba322ba2ap-2, 0x1p+0, 0x1.764f5e26e7e0ep+5,
       0x1.61f1fe719ad85p+5, 129},
      {0x1.f671fa0fe974dp-1, 0x1.b91be61bf85b2p+4, 0x1.076b2cbdbbd4dp-2, 0x1p+0, 0x1.75660abdc322p+5,
       0x1.62b699f5423cep+5, 153}};
  for (int halved = 0; halved < 2; ++halved) {
    std::vector<am::EdgeBorder> input;
    // Half of each border still covers the circle, because the outer and the hole border run in
    // opposite directions. The pinned coverage is 1 in both cases.
    for (const auto& b : borders) input.push_back(halved ? am::EdgeBorder(b.begin(), b.begin() + b.size() / 2) : b);
    const auto c = am::search_circle_candidates(input, 100, 90);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->sampled);
    EXPECT_EQ(c->score, pinned[halved].score);
    EXPECT_EQ(c->radius, pinned[halved].radius);
    EXPECT_EQ(c->residual, pinned[halved].residual);
    EXPECT_EQ(c->coverage, pinned[halved].coverage);
    EXPECT_EQ(c->centre_x, pinned[halved].centre_x);
    EXPECT_EQ(c->centre_y, pinned[halved].centre_y);
    EXPECT_EQ(c->points.size(), pinned[halved].points);
  }
}

namespace {

// The candidate search written out step by step, without the shortcuts of the engine (no
// squared-distance prefilter, no pruning of draws, a plain stable sort by angle): the
// engine must give the same candidate to the bit.
namespace direct {

using am::CircleCandidate;
using am::PlanePoint;

// Root mean square of the distances from the rim. The list must not be empty, and both callers
// pass at least 20 points. The sum runs in list order, which matters for equality to the bit.
double residual(const std::vector<PlanePoint>& points, double cx, double cy, double r) {
  double sum = 0.0;
  for (const auto& p : points) {
    const double e = std::hypot(p.x - cx, p.y - cy) - r;
    sum += e * e;
  }
  return std::sqrt(sum / static_cast<double>(points.size()));
}

// Share of 36 sectors of 10 degrees that hold at least one point. A point straight to the right
// has angle 0 and falls into sector 18.
double coverage(const std::vector<PlanePoint>& points, double cx, double cy) {
  bool hit[36] = {};
  int distinct = 0;
  for (const auto& p : points) {
    double sector = std::floor((std::atan2(p.y - cy, p.x - cx) + std::numbers::pi) / (2.0 * std::numbers::pi) * 36);
    // The negated test also sends NaN to sector 0. An angle of exactly π computes to 36 and is
    // pulled back to 35 by the next line.
    if (!(sector >= 0.0)) sector = 0.0;
    if (sector > 35.0) sector = 35.0;
    if (!hit[static_cast<int>(sector)]) {
      hit[static_cast<int>(sector)] = true;
      ++distinct;
    }
  }
  return distinct / 36.0;
}

// The weights add up to 1: 0.1 for the count, full at 140 points, 0.3 for a small residual
// relative to the radius, 0.3 for coverage, 0.2 for circularity, full at 0.85, and 0.1 for lying
// inside. The first pinned case above has 129 points, residual 0.294 and radius 27.6: 0.0921 +
// 0.2787 + 0.3 + 0.2 + 0.1 = 0.9708.
double score(std::size_t n, double res, double r, double cov, double circularity, bool inside) {
  return 0.1 * std::min(1.0, static_cast<double>(n) / 140.0) + 0.3 * std::clamp(1.0 - (res / r) / 0.15, 0.0, 1.0) +
         0.3 * cov + 0.2 * std::clamp(circularity / 0.85, 0.0, 1.0) + (inside ? 0.1 : 0.1 * 0.55);
}

// A circle may stick out by 12 percent of its radius on each side, for example by 3 pixels at
// radius 25. Beyond that it is dropped.
bool within_loose_bounds(double cx, double cy, double r, double w, double h) {
  const double slack = 0.12 * r;
  return cx - r >= -slack && cy - r >= -slack && cx + r <= w + slack && cy + r <= h + slack;
}

// Stricter than the loose bounds, with a margin of one pixel. Failing it costs 0.045 of the score
// and does not reject the circle.
bool inside(double cx, double cy, double r, double w, double h) {
  return cx - r >= 1.0 && cy - r >= 1.0 && cx + r <= w - 1.0 && cy + r <= h - 1.0;
}

// The strong order places −0 before +0, so the two have a fixed order here although they compare
// equal with ==.
bool by_x_then_y(const PlanePoint& a, const PlanePoint& b) {
  if (std::strong_order(a.x, b.x) != 0) return std::strong_order(a.x, b.x) < 0;
  return std::strong_order(a.y, b.y) < 0;
}

// Two stages. Each long enough border proposes its enclosing circle, then random triples from a
// pool of border points propose circles through them. The best of each stage meet at the end.
std::optional<CircleCandidate> search(const std::vector<am::EdgeBorder>& borders, double w, double h) {
  const double largest = 0.58 * std::min(w, h);
  std::vector<PlanePoint> pool;
  std::optional<CircleCandidate> best_border;
  for (const auto& border : borders) {
    // The pool holds at most 4096 points, with at most 96 from one border. The test keeps cap at 1
    // or more, so the division below is defined. A border of 157 points gets step 2 and
    // contributes 79 points spread along its whole length.
    if (pool.size() <= 4095) {
      const std::size_t cap = std::min<std::size_t>(4096 - pool.size(), 96);
      const std::size_t step = std::max<std::size_t>(1, (border.size() + cap - 1) / cap);
      for (std::size_t i = 0, taken = 0; i < border.size() && taken < cap; i += step, ++taken) pool.push_back(border[i]);
    }
    // Short borders have already added to the pool by now; they are only barred from proposing a
    // circle themselves.
    if (border.size() < 20) continue;
    std::vector<PlanePoint> distinct = border;
    // Sorting brings equal points together, which the removal of consecutive repeats relies on.
    // The hull has the same enclosing circle as all the points.
    std::stable_sort(distinct.begin(), distinct.end(), by_x_then_y);
    am::dedup_consecutive_points(distinct);
    const auto circle = am::minimum_enclosing_circle(distinct.size() > 2 ? am::convex_hull(distinct) : distinct);
    if (circle.radius < 4.0 || circle.radius > largest) continue;
    CircleCandidate c;
    c.centre_x = circle.centre_x;
    c.centre_y = circle.centre_y;
    c.radius = circle.radius;
    // The measures use the border as walked, with its repeats and in its order. The sorted copy
    // would give a meaningless polygon for the circularity.
    c.residual = residual(border, c.centre_x, c.centre_y, c.radius);
    c.coverage = coverage(border, c.centre_x, c.centre_y);
    c.circularity = am::polygon_circularity(border);
    c.inside = inside(c.centre_x, c.centre_y, c.radius, w, h);
    if (!within_loose_bounds(c.centre_x, c.centre_y, c.radius, w, h)) continue;
    c.score = score(border.size(), c.residual, c.radius, c.coverage, c.circularity, c.inside);
    c.points = border;
    if (!best_border || am::is_better_circle(c, *best_border)) best_border = c;
  }

  std::optional<CircleCandidate> best_sampled;
  const std::size_t n = pool.size();
  // The seed depends on the pool size alone, which makes the search repeatable. It is not 0 for
  // any pool size possible here, and from 0 the generator could not move.
  std::uint64_t s = static_cast<std::uint64_t>(n) ^ 0xd1b54a32d192ed03ULL;
  for (int draw = 0; n >= 20 && draw < 4096; ++draw) {
    // All three numbers are drawn before any test, so a rejected triple uses up as many as an
    // accepted one. Skipping a draw early would shift every later triple.
    const std::size_t i = am::xorshift_next(s) % n;
    const std::size_t j = am::xorshift_next(s) % n;
    const std::size_t k = am::xorshift_next(s) % n;
    if (i == j || i == k || j == k) continue;
    const PlanePoint& a = pool[i];
    const PlanePoint& b = pool[j];
    const PlanePoint& c = pool[k];
    // Four times the signed area of the triangle. Near zero the points lie on a line or coincide,
    // and no circle passes through them. For (0, 0), (12, 0) and (0, 12) it is 288, the centre is
    // (6, 6) and the radius about 8.49.
    const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < 1e-9) continue;
    const double a2 = a.x * a.x + a.y * a.y;
    const double b2 = b.x * b.x + b.y * b.y;
    const double c2 = c.x * c.x + c.y * c.y;
    const double cx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    const double cy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    const double r = std::hypot(a.x - cx, a.y - cy);
    if (r < 4.0 || r > largest || !within_loose_bounds(cx, cy, r, w, h)) continue;
    // The tolerance is 3.5 percent of the radius, held between 1.5 and 3.5 pixels: radius 20 gives
    // 1.5, radius 60 gives 2.1, and from radius 100 on it is 3.5.
    const double band = std::min(std::max(0.035 * r, 1.5), 3.5);
    std::vector<PlanePoint> inliers;
    for (const auto& p : pool) {
      if (std::fabs(std::hypot(p.x - cx, p.y - cy) - r) <= band) inliers.push_back(p);
    }
    if (inliers.size() < 20) continue;
    // Going round the centre turns the inliers into a polygon, which the circularity needs, and
    // brings repeated pixels together. Points at the same angle keep their pool order, so the
    // result is fully determined.
    std::stable_sort(inliers.begin(), inliers.end(), [&](const PlanePoint& p, const PlanePoint& q) {
      return std::strong_order(std::atan2(p.y - cy, p.x - cx), std::atan2(q.y - cy, q.x - cx)) < 0;
    });
    am::dedup_consecutive_points(inliers);
    // Counted again because removing repeats can take the list below 20. Otherwise a few pixels
    // listed many times could pass as support.
    if (inliers.size() < 20) continue;
    CircleCandidate candidate;
    candidate.centre_x = cx;
    candidate.centre_y = cy;
    candidate.radius = r;
    candidate.residual = residual(inliers, cx, cy, r);
    candidate.coverage = coverage(inliers, cx, cy);
    // In sectors this means at least 13 of 36, since 12 give only 0.333.
    if (candidate.coverage < 0.35) continue;
    candidate.circularity = am::polygon_circularity(inliers);
    candidate.inside = inside(cx, cy, r, w, h);
    candidate.sampled = true;
    candidate.score = score(inliers.size(), candidate.residual, r, candidate.coverage, candidate.circularity,
                            candidate.inside);
    candidate.points = inliers;
    if (!best_sampled || am::is_better_circle(candidate, *best_sampled)) best_sampled = candidate;
  }
  if (!best_sampled) return best_border;
  if (!best_border) return best_sampled;
  // On an equal score the circle from the border stays, as the sampled one must be strictly
  // better.
  return am::is_better_circle(*best_sampled, *best_border) ? best_sampled : best_border;
}

}  // namespace direct

}  // namespace

namespace {

// Unlike ==, this tells −0 from +0 and lets a NaN match itself.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool same_points(const std::vector<am::PlanePoint>& a, const std::vector<am::PlanePoint>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_bits(a[i].x, b[i].x) || !same_bits(a[i].y, b[i].y)) return false;
  }
  return true;
}

using Uniform = std::function<double()>;

// Noisy rims, partial arcs, repeated pixels and retraced curves, several circles per input.
std::vector<am::EdgeBorder> noisy_arcs(const Uniform& uniform, double w, double h) {
  // Between one and four borders, as uniform() stays below 1.
  std::vector<am::EdgeBorder> borders(1 + static_cast<std::size_t>(uniform() * 4.0));
  for (auto& border : borders) {
    const double cx = uniform() * w;
    const double cy = uniform() * h;
    // The radii run from 3 to past 0.58 of the shorter side, so both radius limits of the search
    // are crossed.
    const double r = 3.0 + uniform() * 0.6 * std::min(w, h);
    const double noise = uniform() * 2.5;
    const double arc = uniform() < 0.5 ? 2.0 * std::numbers::pi : uniform() * 6.3;
    const int count = 5 + static_cast<int>(uniform() * 400.0);
    for (int i = 0; i < count; ++i) {
      // One point in ten jumps ahead by up to one radian, so neighbours in the list are not always
      // neighbours on the rim.
      const double angle = arc * i / count + (uniform() < 0.1 ? uniform() : 0.0);
      const double rim = r + (uniform() - 0.5) * 2.0 * noise;
      border.push_back({std::round(cx + rim * std::cos(angle)), std::round(cy + rim * std::sin(angle))});
      if (uniform() < 0.2) border.push_back(border.back());
    }
    if (uniform() < 0.3) {  // out and back, as the trace of an open curve runs
      // The copy is needed because a vector must not be given its own iterators to insert.
      const am::EdgeBorder back(border.rbegin(), border.rend());
      border.insert(border.end(), back.begin(), back.end());
    }
  }
  return borders;
}

// Annuli one to three pixels wide about integer and half-integer centres, each pixel listed
// twice (a circle traced twice): many draws then meet their centre exactly, with several
// repeated pixels on one ray from it, where the angle sort can split the copies of a pixel.
// Pixels on the zero row and column are written as −0, which compares equal to +0.
std::vector<am::EdgeBorder> annuli_traced_twice(const Uniform& uniform, double w, double h) {
  std::vector<am::EdgeBorder> borders(1 + static_cast<std::size_t>(uniform() * 2.0));
  for (auto& border : borders) {
    const double cx = std::floor(uniform() * w) + (uniform() < 0.5 ? 0.0 : 0.5);
    const double cy = std::floor(uniform() * h) + (uniform() < 0.5 ? 0.0 : 0.5);
    const double r = 4.0 + std::floor(uniform() * 0.5 * std::min(w, h));
    const double width = 1.0 + std::floor(uniform() * 3.0);
    for (double y = 0; y < h; ++y) {
      for (double x = 0; x < w; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (d >= r - width / 2.0 && d < r + width / 2.0) {
          // A number is drawn only for pixels on the zero row or column. Braces fix the evaluation
          // from left to right, so the sequence of draws stays the same for each compiler.
          border.push_back({x == 0.0 && uniform() < 0.5 ? -0.0 : x, y == 0.0 && uniform() < 0.5 ? -0.0 : y});
        }
      }
    }
    const am::EdgeBorder again = border;
    border.insert(border.end(), again.begin(), again.end());
  }
  return borders;
}

}  // namespace

// Every SIMD level of the engine against the direct definition, to the bit: the cases where a
// shortcut in the inlier test, in the skipping of draws or in counting repeated positions
// could change a result.
TEST(CircleCandidates, SearchMatchesTheDirectDefinition) {
  std::uint64_t state = 0x9b05688c2b3e6c1fULL;
  // The upper 53 bits scaled by 2 to the power −53 are exact doubles from 0 up to, but not
  // including, 1. The index computations above depend on that upper end.
  const Uniform uniform = [&state] { return static_cast<double>(am::xorshift_next(state) >> 11) * 0x1p-53; };
  int sampled_wins = 0;
  for (int trial = 0; trial < 160; ++trial) {
    const double w = 40.0 + std::floor(uniform() * 100.0);
    const double h = 40.0 + std::floor(uniform() * 100.0);
    const auto borders = trial % 4 == 3 ? annuli_traced_twice(uniform, w, h) : noisy_arcs(uniform, w, h);
    // Computed once per trial, so all three levels are held to the same reference and therefore
    // also agree with one another.
    const auto expected = direct::search(borders, w, h);
    for (const auto level : {kestrum::domain::SimdLevel::best, kestrum::domain::SimdLevel::sse2,
                             kestrum::domain::SimdLevel::scalar}) {
      const auto engine = am::search_circle_candidates(borders, static_cast<std::uint32_t>(w),
                                                       static_cast<std::uint32_t>(h), level);
      const auto where = ::testing::Message() << "trial " << trial << ", level " << static_cast<int>(level);
      ASSERT_EQ(engine.has_value(), expected.has_value()) << where;
      // The line above has established that both sides are empty, so there is nothing left to
      // compare at this level.
      if (!engine) continue;
      // Counted at one level only, so that a trial is not counted three times.
      if (level == kestrum::domain::SimdLevel::best) sampled_wins += engine->sampled ? 1 : 0;
      EXPECT_EQ(engine->sampled, expected->sampled) << where;
      EXPECT_TRUE(same_bits(engine->centre_x, expected->centre_x)) << where;
      EXPECT_TRUE(same_bits(engine->centre_y, expected->centre_y)) << where;
      EXPECT_TRUE(same_bits(engine->radius, expected->radius)) << where;
      EXPECT_TRUE(same_bits(engine->residual, expected->residual)) << where;
      EXPECT_TRUE(same_bits(engine->coverage, expected->coverage)) << where;
      EXPECT_TRUE(same_bits(engine->circularity, expected->circularity)) << where;
      EXPECT_TRUE(same_bits(engine->score, expected->score)) << where;
      EXPECT_EQ(engine->inside, expected->inside) << where;
      EXPECT_TRUE(same_points(engine->points, expected->points)) << where;
    }
  }
  EXPECT_GT(sampled_wins, 20);  // the sampling stage, where the shortcuts live, decides often
}
