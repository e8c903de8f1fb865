// The drawings of the report pictures against the plain line walk: the ROI outlines at their
// own and their aligned places in decision colours, the NG highlight, and every measurement
// shape, circles included, whose segments are computed only where they can reach the image
// (a radius of 10^8 finishes within a counted bound and paints the same arc), and the
// downscale of large pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "domain/drawing/build_difference_highlight.hpp"
#include "domain/drawing/draw_manual_measurements.hpp"
#include "domain/drawing/draw_roi_decision_outlines.hpp"
#include "domain/drawing/downscale_evidence_image.hpp"
#include "domain/drawing/drawing_fixture.hpp"
#include "domain/reference_inspection/run_reference_inspection.hpp"

namespace kestrum::domain {
namespace {

using testing::blank;
using testing::painted;
using testing::Pixels;
using testing::plain_walk;
using G = model::ManualMeasurementGeometry;
using M = model::ManualMeasurementMetrics;

constexpr int kW = 40;
constexpr int kH = 30;

void add(Pixels& into, const Pixels& more) { into.insert(more.begin(), more.end()); }

Pixels outline(int x, int y, int w, int h) { return testing::plain_outline(kW, kH, x, y, w, h); }

// The default line metrics serve every shape that is drawn from its geometry. A circle needs
// circle metrics as well, because its centre and radius are taken from there.
model::ManualMeasurementResult shape(G geometry, M metrics = M{M::Line{}}) {
  model::ManualMeasurementResult result;
  result.geometry = std::move(geometry);
  result.metrics = std::move(metrics);
  return result;
}

M circle_metrics(double cx, double cy, double r) { return M{M::Circle{cx, cy, r, 0, 0, 0, 0}}; }

Pixels plain_circle(std::int64_t cx, std::int64_t cy, std::int64_t r, std::uint64_t n) {
  return testing::plain_circle(kW, kH, cx, cy, r, n);
}

TEST(DecisionOutlines, AtTheRoiOrWhereAlignmentPlacedItInTheDecisionColour) {
  model::ReferenceInspectionResult result;
  model::ReferenceRoiInspectionResult ok;
  ok.roi = {2, 3, 6, 5};
  ok.aligned_x = 10;
  ok.aligned_y = 12;
  // Copying `ok` keeps its default decision until it is overwritten below; the first expectation
  // shows that this default is drawn in the OK colour.
  model::ReferenceRoiInspectionResult failed = ok;
  failed.roi = {20, 4, 5, 5};
  failed.aligned_x = -4;
  failed.aligned_y = -9;
  failed.decision = model::ReferenceInspectionDecision::Failed;
  result.roi_results = {ok, failed};

  ReportImage at_roi = blank(kW, kH);
  draw_roi_decision_outlines(at_roi, result, OutlinePlacement::roi);
  // Both outlines are on the same image, so each check names the other colour as allowed; without
  // it, painted would report the other outline as a stray change. The rectangles must not overlap
  // in either placement, or one would hide pixels of the other.
  EXPECT_EQ(painted(at_roi, kDecisionOkColour, kDecisionFailedColour), outline(2, 3, 6, 5));
  EXPECT_EQ(painted(at_roi, kDecisionFailedColour, kDecisionOkColour), outline(20, 4, 5, 5));

  ReportImage aligned = blank(kW, kH);
  draw_roi_decision_outlines(aligned, result, OutlinePlacement::aligned);
  EXPECT_EQ(painted(aligned, kDecisionOkColour, kDecisionFailedColour), outline(10, 12, 6, 5));
  // A negative aligned place is held at the edge.
  EXPECT_EQ(painted(aligned, kDecisionFailedColour, kDecisionOkColour), outline(0, 0, 5, 5));
  // Neither result above carries the decision Ng, so its colour is checked by a direct call.
  EXPECT_EQ(decision_colour(model::ReferenceInspectionDecision::Ng), (RgbColour{245, 82, 73}));
}

TEST(DifferenceHighlight, PaintsTheNgPixelsAndRefusesWhatCannotBeShown) {
  std::vector<std::uint8_t> reference(std::size_t{kW} * kH * 3, 100);
  std::vector<std::uint8_t> current = reference;
  // The changed block is 4 × 3 = 12 pixels. It lies wholly inside the first ROI, which has 144
  // pixels, and outside the second, which starts at x = 20.
  for (int y = 8; y < 11; ++y) {
    for (int x = 5; x < 9; ++x) std::fill_n(current.begin() + (y * kW + x) * 3, 3, 250);
  }
  const std::vector<model::NamedRoi> rois{{"a", "A", {2, 2, 12, 12}, false}, {"b", "B", {20, 2, 10, 10}, false}};
  auto result = run_reference_inspection(reference, current, kW, kH, rois, {5.0, 40, false}, {});
  ASSERT_TRUE(result) << result.error().message;
  // Everything below depends on this decision: without an NG region there would be nothing to
  // highlight.
  ASSERT_EQ(result->roi_results[0].decision, model::ReferenceInspectionDecision::Ng);

  // The picture starts as a copy of the current frame and is painted in place, so each pixel ends
  // up either as evidence colour or as the original bytes.
  ReportImage image{kW, kH, current};
  ASSERT_TRUE(build_difference_highlight(image, current, reference, *result));
  Pixels red;
  for (int i = 0; i < kW * kH; ++i) {
    const RgbColour pixel{image.bytes[i * 3], image.bytes[i * 3 + 1], image.bytes[i * 3 + 2]};
    if (pixel == kNgEvidenceColour) {
      red.insert({i % kW, i / kW});
    } else {
      // Outside the evidence the bytes must match exactly; even a slight tint would fail.
      EXPECT_TRUE(std::equal(image.bytes.begin() + i * 3, image.bytes.begin() + i * 3 + 3, current.begin() + i * 3)) << i;
    }
  }
  EXPECT_EQ(red, testing::square(5, 8, 8, 10));

  auto none_ng = *result;
  none_ng.roi_results[0].decision = model::ReferenceInspectionDecision::Ok;
  auto out_of_bounds = *result;
  out_of_bounds.roi_results[0].out_of_bounds = true;
  // Neither variant has anything to paint, so passing no reference is accepted and the picture
  // stays as it was. The same call with an NG region in bounds is an error, as the last check of
  // this test shows.
  for (const auto* unchanged : {&none_ng, &out_of_bounds}) {
    ReportImage same{kW, kH, current};
    ASSERT_TRUE(build_difference_highlight(same, current, std::nullopt, *unchanged));
    EXPECT_EQ(same.bytes, current);
  }
  // The byte count agrees with this picture's own width, so the picture is consistent in itself
  // and only its size differs from the inspected frame.
  ReportImage small{kW - 1, kH, std::vector<std::uint8_t>(std::size_t{kW - 1} * kH * 3)};
  EXPECT_EQ(build_difference_highlight(small, current, reference, *result).error().code,
            "inspection_evidence_size_mismatch");
  EXPECT_EQ(build_difference_highlight(image, current, std::nullopt, *result).error().code,
            "inspection_reference_evidence_missing");
}

TEST(MeasurementDrawing, EveryShapePaintsThePixelsOfItsSegments) {
  struct Case {
    const char* name;
    model::ManualMeasurementResult result;
    Pixels expected;
  };
  // An angle is two segments that meet at its middle point (20, 5); no third segment joins the
  // outer ends.
  Pixels angle = plain_walk(kW, kH, 5, 25, 20, 5, 3);
  add(angle, plain_walk(kW, kH, 20, 5, 35, 25, 3));
  Pixels triangle = plain_walk(kW, kH, 5, 5, 30, 5, 3);
  add(triangle, plain_walk(kW, kH, 30, 5, 15, 25, 3));
  // The third walk returns to the first point. The same pixels serve the circle that has only its
  // three points and the closed polygon.
  add(triangle, plain_walk(kW, kH, 15, 25, 5, 5, 3));
  Pixels closed = triangle;
  // Circle values are rounded before the segments are counted: radius 12.6 becomes 13, giving 8 ×
  // 13 = 104 segments, while radius 6 stays at the minimum of 48. A NaN centre is drawn at 0, not
  // skipped. A polygon closes only from three points on; two points give one line and a single
  // point gives nothing.
  const Case cases[] = {
      {"line", shape(G{G::Line{{3, 4}, {36, 20}}}), plain_walk(kW, kH, 3, 4, 36, 20, 3)},
      {"rectangle", shape(G{G::Rectangle{{4, 6, 20, 10}}}), outline(4, 6, 20, 10)},
      {"angle", shape(G{G::Angle{{5, 25}, {20, 5}, {35, 25}}}), angle},
      {"circle points without circle metrics", shape(G{G::Circle{{5, 5}, {30, 5}, {15, 25}}}), triangle},
      {"circle", shape(G{G::Circle{}}, circle_metrics(20.4, 14.5, 10.0)), plain_circle(20, 15, 10, 80)},
      {"circle partly outside", shape(G{G::Circle{}}, circle_metrics(-3, 28, 12.6)), plain_circle(-3, 28, 13, 104)},
      {"circle whose radius rounds to 0", shape(G{G::Circle{}}, circle_metrics(20, 15, 0.49)), {}},
      {"circle with a NaN centre at the origin", shape(G{G::Circle{}}, circle_metrics(NAN, NAN, 6)), plain_circle(0, 0, 6, 48)},
      {"polygon of one point", shape(G{G::Polygon{{{5, 5}}}}), {}},
      {"polygon of two points", shape(G{G::Polygon{{{5, 5}, {30, 5}}}}), plain_walk(kW, kH, 5, 5, 30, 5, 3)},
      {"polygon of three points closes", shape(G{G::Polygon{{{5, 5}, {30, 5}, {15, 25}}}}), closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportImage image = blank(kW, kH);
    draw_manual_measurements(image, std::nullopt, std::vector{c.result});
    EXPECT_EQ(painted(image, kMeasurementColour), c.expected);
  }
}

TEST(MeasurementDrawing, TheCalibrationLineComesFirstAndOnePixelWide) {
  model::CalibrationInfo calibration;
  calibration.point1 = {2, 2};
  calibration.point2 = {37, 2};
  ReportImage image = blank(kW, kH);
  // This vertical line crosses the calibration line at row 2, which makes the drawing order
  // visible in the pixels where they meet.
  const std::vector results{shape(G{G::Line{{20, 0}, {20, 29}}})};
  draw_manual_measurements(image, calibration, results);
  Pixels line = plain_walk(kW, kH, 2, 2, 37, 2, 1);
  // The calibration line has 36 pixels, x = 2 to 37. The brush of the later line covers x = 19 to
  // 21, which leaves 33; drawn in the other order, all 36 would remain.
  for (const auto& p : plain_walk(kW, kH, 20, 0, 20, 29, 3)) line.erase(p);  // drawn over
  EXPECT_EQ(painted(image, kCalibrationLineColour, kMeasurementColour), line);
}

TEST(MeasurementDrawing, AHugeCircleCostsWhatItShowsAndPaintsItsArc) {
  // Centre 10^8 to the left: the arc crosses the image as an almost straight column at x = 20.
  ReportImage image = blank(kW, kH);
  // The radius asks for 8 × 10^8 segments. Across the image height the arc bends by about a
  // millionth of a pixel, so columns 19 to 21 are filled from top to bottom.
  const std::vector results{shape(G{G::Circle{}}, circle_metrics(20.0 - 1e8, 15.0, 1e8))};
  // The returned count stands in for running time, so the limit gives the same answer on a slow
  // machine as on a fast one.
  const std::uint64_t work = draw_manual_measurements(image, std::nullopt, results);
  EXPECT_LE(work, 20'000u);
  const Pixels arc = painted(image, kMeasurementColour);
  EXPECT_EQ(arc, testing::square(19, 0, 21, kH - 1));

  // Far outside, even at the limits of the coordinates, nothing is painted and little is done.
  for (double centre : {1e12, -1e12}) {
    // These centres exceed the 32-bit coordinates. Even held at the limit of about 2.1 × 10^9, a
    // radius of 10^8 leaves the circle far from the image.
    ReportImage far = blank(kW, kH);
    const std::vector outside{shape(G{G::Circle{}}, circle_metrics(centre, centre, 1e8))};
    EXPECT_LE(draw_manual_measurements(far, std::nullopt, outside), 100u);
    EXPECT_TRUE(painted(far, kMeasurementColour).empty());
  }
}

TEST(DownscaleEvidenceImage, TheLongerSideBecomes1920AndNoSideZero) {
  struct Case {
    std::uint32_t width, height, scaled_width, scaled_height;
  };
  // The shorter side is scaled by the same factor and rounded: 3000 × 1920 / 4000 = 1440, and 30 ×
  // 1920 / 2500 = 23.04 gives 23. For 5000 × 2 it comes to 0.768, which must become 1, since
  // cutting off the fraction would leave an image without rows. A longer side of exactly 1920 is
  // left alone.
  const Case cases[] = {{4000, 3000, 1920, 1440}, {1920, 1080, 1920, 1080}, {5000, 2, 1920, 1},
                        {30, 2500, 23, 1920}, {1921, 1, 1920, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    ReportImage image{c.width, c.height, std::vector<std::uint8_t>(std::size_t{c.width} * c.height * 3, 90)};
    const ReportImage scaled = downscale_evidence_image(image);
    EXPECT_EQ(scaled.width, c.scaled_width);
    EXPECT_EQ(scaled.height, c.scaled_height);
    ASSERT_EQ(scaled.bytes.size(), std::size_t{c.scaled_width} * c.scaled_height * 3);
    // A flat picture stays flat: the weights of every output pixel sum to one.
    EXPECT_TRUE(std::ranges::all_of(scaled.bytes, [](std::uint8_t v) { return v == 90; }));
  }
}

TEST(DownscaleEvidenceImage, AnEdgeStaysInPlaceAndBlendsOnlyNearIt) {
  // Black left half, white right half, 3840 wide: the edge lands at 960 of 1920.
  ReportImage image{3840, 4, std::vector<std::uint8_t>(3840 * 4 * 3, 0)};
  // Each row is filled from column 1920 up to the start of the next row, so all rows are alike and
  // only the horizontal scaling can create intermediate values.
  for (std::uint32_t y = 0; y < 4; ++y) {
    std::fill(image.bytes.begin() + (y * 3840 + 1920) * 3, image.bytes.begin() + (y + 1) * 3840 * 3, 255);
  }
  const ReportImage scaled = downscale_evidence_image(image);
  ASSERT_EQ(scaled.width, 1920u);
  ASSERT_EQ(scaled.height, 2u);
  for (std::uint32_t x = 0; x < 1920; ++x) {
    // Adding 1920 pixels skips the first output row, so the second and last row is the one
    // examined.
    const std::uint8_t v = scaled.bytes[(1920 + x) * 3];
    // Columns 958 to 961 are left out of these two checks because the filter may blend black and
    // white there.
    if (x < 958) EXPECT_EQ(v, 0) << x;
    if (x > 961) EXPECT_EQ(v, 255) << x;
  }
  // Column 960 is the first of the white half and 959 the last of the black half. Requiring them
  // on opposite sides of mid-grey catches an edge shifted by a whole pixel, which the wider checks
  // above could miss.
  EXPECT_GT(scaled.bytes[(1920 + 960) * 3], 127);
  EXPECT_LT(scaled.bytes[(1920 + 959) * 3], 128);
}

}  // namespace
}  // namespace kestrum::domain
