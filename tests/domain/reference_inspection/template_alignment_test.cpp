/*
 * Checks reference alignment from the bottom up: halving a plane, planning the pyramid levels,
 * picking a rival score, the template search itself, and last the outcome that align_to_reference
 * reports. Inputs come from seeded textures and known shifts, so the expected position is the
 * template's origin plus the shift. The search tests look at position, score, margin and the limit
 * flag; the alignment tests look at how these become a status, an offset and a message. Several
 * scores are compared bit for bit, so the order of floating-point operations matters in both the
 * search and the reference formula here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "domain/reference_inspection/align_to_reference.hpp"
#include "domain/reference_inspection/downsample_half.hpp"
#include "domain/reference_inspection/match_template_pyramid.hpp"
#include "domain/reference_inspection/plan_template_pyramid.hpp"
#include "domain/reference_inspection/rival_match_score.hpp"
#include "synthetic_planes.hpp"

namespace kestrum::domain {
namespace {

using testing::Bytes;

// Output sizes round up, so 5 × 3 becomes 3 × 2. Each block divides by the pixels it really has:
// the first gives (1 + 2 + 6 + 7) / 4 = 4, while the bottom right corner holds a single pixel and
// keeps 255.
TEST(DownsampleHalf, AveragesTheBlockPixelsInsideThePlaneAndTruncates) {
  // 5 × 3: the last column and the last row average fewer pixels.
  const Bytes plane{1, 2, 3, 4, 5,  //
                    6, 7, 8, 9, 10,  //
                    11, 12, 13, 14, 255};
  EXPECT_EQ(downsample_half(plane, 5, 3), (Bytes{(1 + 2 + 6 + 7) / 4, (3 + 4 + 8 + 9) / 4, (5 + 10) / 2,  //
                                                 (11 + 12) / 2, (13 + 14) / 2, 255}));
  // Long rows take the vector path; compare with the per-pixel rule.
  const std::uint32_t w = 67, h = 9;
  // Both sizes are odd, so the long rows also end in a partial block: 67 × 9 halves to 34 × 5.
  const Bytes noise = testing::blob_texture(w, h, 5);
  const Bytes half = downsample_half(noise, w, h);
  // The size has to be asserted first, because the loops below index half without any further
  // check.
  ASSERT_EQ(half.size(), std::size_t{34} * 5);
  for (std::uint32_t j = 0; j < 5; ++j)
    for (std::uint32_t i = 0; i < 34; ++i) {
      // The sum is unsigned and divided by the count as integers, which gives the truncation the
      // test demands. The std::min bounds cut the block at the right and bottom border, so count
      // is 4, 2 or 1.
      unsigned sum = 0, count = 0;
      for (std::uint32_t y = 2 * j; y < std::min(2 * j + 2, h); ++y)
        for (std::uint32_t x = 2 * i; x < std::min(2 * i + 2, w); ++x, ++count) sum += noise[y * w + x];
      ASSERT_EQ(half[j * 34 + i], sum / count) << i << "," << j;
    }
}

// Sizes and radius round up at each scale. At scale 8 the 100 × 80 template becomes 13 × 10 and
// the radius 100 becomes 13, so the work is (2 · 13 + 1)² windows times 130 template pixels, or
// 94770.
TEST(PlanTemplatePyramid, ShrinksUntilRadiusAndWorkFit) {
  const auto plan = plan_template_pyramid(1280, 720, {0, 0, 100, 80}, 100);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->levels.size(), 4u);
  const PyramidPlanLevel& coarsest = plan->levels.back();
  EXPECT_EQ(coarsest.scale, 8u);
  EXPECT_EQ(coarsest.templ, (model::Roi{0, 0, 13, 10}));
  EXPECT_EQ(coarsest.radius, 13u);
  EXPECT_EQ(coarsest.work, std::uint64_t{27 * 27 * 130});
  EXPECT_EQ(plan->levels[1].scale, 2u);
  EXPECT_EQ(plan->levels[2].scale, 4u);
}

// Halving 20 × 20 once gives 10 × 10; a second halving would give 5 × 5, below the minimum of 8.
// The plan therefore ends at two levels although the radius is still 500 there.
TEST(PlanTemplatePyramid, StopsBeforeTheTemplateFallsBelowEightPixels) {
  const auto plan = plan_template_pyramid(1280, 720, {600, 300, 20, 20}, 1000);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->levels.size(), 2u);
  EXPECT_EQ(plan->levels[1].templ.width, 10u);
  EXPECT_EQ(plan->levels[1].radius, 500u);
}

TEST(PlanTemplatePyramid, RefusesATemplateOutsideTheFrame) {
  // Three ways to be outside: 1276 + 5 = 1281 is one past the width, a width of zero covers
  // nothing, and 0xFFFFFFFF + 5 would wrap to 4 in 32 bits and look valid if the sum were not
  // widened.
  for (const model::Roi& roi : {model::Roi{1276, 0, 5, 5}, model::Roi{0, 0, 0, 5}, model::Roi{0xFFFFFFFFu, 0, 5, 5}}) {
    const auto plan = plan_template_pyramid(1280, 720, roi, 10);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().code, "alignment_template_invalid");
    EXPECT_EQ(plan.error().message, "The alignment ROI is outside the reference frame.");
    EXPECT_TRUE(plan.error().recoverable);
  }
}

// With separation 2 the scores 0.98 and 0.5 are too near to count, which leaves 0.7 and 0.6 at
// distance 3. With separation 3 those two are excluded as well, so there is no rival and the
// result is empty rather than zero.
TEST(RivalMatchScore, TakesTheBestScoreFartherThanTheSeparation) {
  const std::vector<ScoredPosition> candidates{{10, 10, 0.99}, {11, 10, 0.98}, {12, 10, 0.5}, {10, 13, 0.7},
                                               {13, 10, 0.6}};
  EXPECT_EQ(rival_match_score(candidates, 10, 10, 2), 0.7);  // (12, 10) is exactly 2 away: not a rival
  EXPECT_EQ(rival_match_score(candidates, 10, 10, 3), std::nullopt);
}

// The score formula evaluated directly at full resolution, for windows without a pyramid.
double direct_score(const Bytes& ref, const Bytes& cur, std::uint32_t w, const model::Roi& t, std::int64_t x,
                    std::int64_t y) {
  // Computes the normalised correlation in two passes: sums and squared sums first, then the
  // products of the deviations from the means. Both windows must lie inside their planes and have
  // some contrast, as the last step divides by the root of both variances.
  const double n = double(t.width) * t.height;
  double st = 0, stt = 0, sc = 0, scc = 0;
  for (std::uint32_t r = 0; r < t.height; ++r)
    for (std::uint32_t i = 0; i < t.width; ++i) {
      const double a = ref[(t.y + r) * w + t.x + i], b = cur[(y + r) * w + x + i];
      st += a, stt += a * a, sc += b, scc += b * b;
    }
  const double mt = st / n, mc = sc / n;
  // Rounding can push a variance sum slightly below zero, which would make the square root NaN;
  // hence the floor at 0.
  const double s_tt = std::max(stt - mt * n * mt, 0.0), s_cc = std::max(scc - mc * n * mc, 0.0);
  double num = 0;
  for (std::uint32_t r = 0; r < t.height; ++r)
    for (std::uint32_t i = 0; i < t.width; ++i)
      num = num + (double(cur[(y + r) * w + x + i]) - mc) * (double(ref[(t.y + r) * w + t.x + i]) - mt);
  // Clamping removes the rounding excess that could put a perfect match just above 1.
  return std::clamp(num / std::sqrt(s_cc * s_tt), -1.0, 1.0);
}

// The shift (3, -2) moves the template from (30, 25) to (33, 23), well within the radius of 6, so
// the limit flag stays false. Fill 40 differs from the mid-grey of the texture.
TEST(MatchTemplatePyramid, SingleLevelSearchScoresEveryWindowByTheFormula) {
  const std::uint32_t w = 90, h = 70;
  const Bytes ref = testing::blob_texture(w, h, 11);
  const Bytes cur = testing::shifted(ref, w, h, 3, -2, 40);
  const model::Roi t{30, 25, 21, 17};
  const auto found = match_template_pyramid(ref, cur, w, h, t, t.x, t.y, 6);
  ASSERT_TRUE(found);
  ASSERT_TRUE(found->has_value());
  const TemplateMatch& m = **found;
  EXPECT_EQ(m.best_x, 33);
  EXPECT_EQ(m.best_y, 23);
  EXPECT_EQ(m.score, direct_score(ref, cur, w, t, 33, 23));
  EXPECT_FALSE(m.at_search_limit);
  // The margin is the best score minus the best window at least 6 pixels (⌈17 / 4⌉ = 4 → separation 4) away.
  double rival = -2;
  // All 13 × 13 windows (x 24 … 36, y 19 … 31) fit in the plane, so nothing needs clipping. A
  // squared distance above 16 means strictly farther than 4, the same strict rule as in
  // rival_match_score. The start value -2 lies below any possible score.
  for (std::int64_t y = t.y - 6; y <= t.y + 6; ++y)
    for (std::int64_t x = t.x - 6; x <= t.x + 6; ++x)
      if ((x - 33) * (x - 33) + (y - 23) * (y - 23) > 16) rival = std::max(rival, direct_score(ref, cur, w, t, x, y));
  ASSERT_TRUE(m.margin.has_value());
  EXPECT_EQ(*m.margin, m.score - rival);
}

// Rows of 1 … 9 candidates exercise the single-window path, whole groups and overlapping groups.
TEST(MatchTemplatePyramid, EveryCorrelationPathGivesTheSameBits) {
  const std::uint32_t w = 300, h = 200;
  const Bytes ref = testing::blob_texture(w, h, 31);
  const Bytes cur = testing::shifted(ref, w, h, -5, 4, 90);
  struct Case {
    model::Roi roi;
    std::uint32_t radius;
  };
  // Radius 0, 1 and 4 give rows of 1, 3 and 9 windows. The templates near the top left and bottom
  // right corners have their range cut by the border: {3, 2} with radius 12 keeps x 0 … 15, and
  // {260, 160} with radius 9 keeps x 251 … 260.
  const Case cases[] = {{{100, 80, 40, 30}, 0}, {{100, 80, 40, 30}, 1}, {{100, 80, 40, 30}, 4},
                        {{3, 2, 30, 20}, 12},   {{120, 60, 100, 80}, 60}, {{260, 160, 40, 40}, 9}};
  for (const Case& c : cases) {
    PlanePyramid r(ref, w, h), k(cur, w, h);
    const auto best = match_template_pyramid(r, k, c.roi, c.roi.x, c.roi.y, c.radius, CorrelationKernel::best);
    const auto sse2 = match_template_pyramid(r, k, c.roi, c.roi.x, c.roi.y, c.radius, CorrelationKernel::sse2);
    const auto scalar = match_template_pyramid(r, k, c.roi, c.roi.x, c.roi.y, c.radius, CorrelationKernel::scalar);
    // All three results must hold a value before they are dereferenced; the scalar kernel then
    // serves as the yardstick for the other two.
    ASSERT_TRUE(best && sse2 && scalar);
    EXPECT_EQ(*best, *scalar) << c.roi.x << " radius " << c.radius;
    EXPECT_EQ(*sse2, *scalar) << c.roi.x << " radius " << c.radius;
  }
}

// With width 30 in a plane of 200, x = 170 is the last window that fits. The best match thus sits
// at the end of the clipped range, but not at the radius of 10, and only the radius counts as the
// limit.
TEST(MatchTemplatePyramid, ATemplateOnTheRightBorderIsNotAtTheLimit) {
  const std::uint32_t w = 200, h = 120;
  const Bytes ref = testing::blob_texture(w, h, 17);
  const auto found = match_template_pyramid(ref, ref, w, h, {170, 40, 30, 30}, 170, 40, 10);
  ASSERT_TRUE(found && found->has_value());
  EXPECT_EQ((*found)->best_x, 170);
  EXPECT_EQ((*found)->best_y, 40);
  EXPECT_FALSE((*found)->at_search_limit);
}

// The radius of 1000 exceeds the plane, so the plane's borders bound the search. Template size
// allows just one halving, to 10 × 10, and the match must still be refined to the exact
// full-resolution position (60 + 30, 50 + 20).
TEST(MatchTemplatePyramid, ASmallTemplateWithAHugeRadiusIsSearchedInFullOneLevelUp) {
  const std::uint32_t w = 200, h = 150;
  const Bytes ref = testing::blob_texture(w, h, 23);
  const Bytes cur = testing::shifted(ref, w, h, 30, 20);
  const auto found = match_template_pyramid(ref, cur, w, h, {60, 50, 20, 20}, 60, 50, 1000);
  ASSERT_TRUE(found && found->has_value());
  EXPECT_EQ((*found)->best_x, 90);
  EXPECT_EQ((*found)->best_y, 70);
  EXPECT_FALSE((*found)->at_search_limit);
}

TEST(AlignToReference, IdenticalPlanesAlignInPlaceWithFullScore) {
  const std::uint32_t w = 320, h = 240;
  const Bytes ref = testing::blob_texture(w, h, 3);
  const AlignmentOutcome outcome = align_to_reference(ref, ref, w, h, {120, 90, 60, 50}, 40, 0.8);
  EXPECT_EQ(outcome, (AlignmentOutcome{"success", 1.0, 0, 0, std::nullopt}));
}

// Offsets are current minus reference, so the shift comes back with its sign. Both components are
// odd and so fall between the samples of every coarser level; the finer levels must recover the
// last pixels.
TEST(AlignToReference, FindsAMovedPartThroughThePyramid) {
  const std::uint32_t w = 640, h = 360;
  const Bytes ref = testing::blob_texture(w, h, 21);
  const Bytes cur = testing::shifted(ref, w, h, 37, -23);
  const AlignmentOutcome outcome = align_to_reference(ref, cur, w, h, {250, 150, 100, 80}, 100, 0.8);
  EXPECT_EQ(outcome.status, "success") << outcome.message.value_or("");
  EXPECT_EQ(outcome.offset_x, 37);
  EXPECT_EQ(outcome.offset_y, -23);
  EXPECT_NEAR(outcome.score.value_or(0), 1.0, 1e-12);
}

// The match is nearly perfect and far above the minimum of 0.5, yet it lies at offset 20 with
// radius 20. The outcome keeps the score for diagnosis, but a failed alignment reports offset 0
// instead of the position found.
TEST(AlignToReference, APartMovedByExactlyTheRadiusIsAtTheSearchLimit) {
  const std::uint32_t w = 320, h = 240;
  const Bytes ref = testing::blob_texture(w, h, 8);
  const Bytes cur = testing::shifted(ref, w, h, 20, 0);
  const AlignmentOutcome outcome = align_to_reference(ref, cur, w, h, {100, 80, 60, 50}, 20, 0.5);
  EXPECT_EQ(outcome.status, "failed");
  EXPECT_GT(outcome.score.value_or(0), 0.9);
  EXPECT_EQ(outcome.message, "Alignment failed. The best match is at the ±20 px search limit; the part may have "
                             "moved further. Increase the search range or check the alignment ROI.");
  EXPECT_EQ(outcome.offset_x, 0);
}

TEST(AlignToReference, RepeatingStripesAreNotDistinctive) {
  const std::uint32_t w = 200, h = 120;
  Bytes stripes(std::size_t{w} * h);
  // The pattern repeats every 6 pixels in x and is constant in y, so within radius 20 many windows
  // equal the template exactly. The best score is perfect but has no lead over its rivals.
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) stripes[y * w + x] = (x / 3) % 2 ? 200 : 30;
  const AlignmentOutcome outcome = align_to_reference(stripes, stripes, w, h, {80, 40, 30, 30}, 20, 0.5);
  EXPECT_EQ(outcome.status, "failed");
  EXPECT_EQ(outcome.message, "Alignment failed. The alignment ROI is not distinctive: it matches other positions in "
                             "the search range almost as well. Place it on a unique, high-contrast feature.");
}

TEST(AlignToReference, ALowScoreFailsWithBothNumbersToTwoDecimals) {
  const std::uint32_t w = 160, h = 120;
  const Bytes ref = testing::blob_texture(w, h, 1);
  const Bytes other = testing::blob_texture(w, h, 2);
  const AlignmentOutcome outcome = align_to_reference(ref, other, w, h, {50, 40, 40, 30}, 10, 0.995);
  ASSERT_EQ(outcome.status, "failed");
  ASSERT_TRUE(outcome.score.has_value());
  char expected[160];
  // The score of two unrelated textures is not fixed by the test; the expected text is built from
  // the score actually returned.
  std::snprintf(expected, sizeof expected, "Alignment failed. Match score %.2f is below minimum 0.99.", *outcome.score);
  // 0.995 is slightly below the decimal 0.995 in binary, so it is written 0.99.
  EXPECT_EQ(outcome.message, std::string(expected));
}

TEST(AlignToReference, SearchProblemsBecomeFailedOutcomes) {
  const std::uint32_t w = 64, h = 48;
  const Bytes ref = testing::blob_texture(w, h, 4);
  // 60 + 5 = 65 is one past the width of 64. The planner's error message is passed on unchanged,
  // and the score stays empty because nothing was searched.
  EXPECT_EQ(align_to_reference(ref, ref, w, h, {60, 0, 5, 5}, 10, 0.5),
            (AlignmentOutcome{"failed", std::nullopt, 0, 0, "The alignment ROI is outside the reference frame."}));
  // A centre far outside the plane leaves no window to score.
  PlanePyramid a(ref, w, h), b(ref, w, h);
  const auto found = match_template_pyramid(a, b, {10, 10, 20, 20}, 5000, 5000, 10);
  // Two layers are checked: the call itself succeeds, while the optional inside is empty because
  // no window was available.
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->has_value());
}

TEST(MatchTemplatePyramid, FlatTemplateMatchesFlatWindowsAndTiesGoToTheCentre) {
  const std::uint32_t w = 60, h = 40;
  Bytes ref(std::size_t{w} * h, 200);
  for (std::uint32_t y = 10; y < 20; ++y)
    for (std::uint32_t x = 10; x < 20; ++x) ref[y * w + x] = 50;  // flat template of 50 on 200
  // Current: the same flat 50 region, wide enough that several windows are flat 50.
  Bytes cur(std::size_t{w} * h, 200);
  for (std::uint32_t y = 8; y < 24; ++y)
    for (std::uint32_t x = 12; x < 26; ++x) cur[y * w + x] = 50;
  // Template and matching windows have zero variance, so the plain formula would be 0 / 0; such a
  // pair is expected to score 1.0. Among equal scores the distance to the search centre decides,
  // not the scan order, which would reach y = 8 first.
  const auto found = match_template_pyramid(ref, cur, w, h, {10, 10, 10, 10}, 10, 10, 8);
  ASSERT_TRUE(found);
  ASSERT_TRUE(found->has_value());
  // Flat windows of 50 lie at x 12 … 16, y 8 … 14; the one closest to (10, 10) is (12, 10).
  EXPECT_EQ((*found)->best_x, 12);
  EXPECT_EQ((*found)->best_y, 10);
  EXPECT_EQ((*found)->score, 1.0);
}

}  // namespace
}  // namespace kestrum::domain
