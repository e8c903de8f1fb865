/*
 * Pins down the manual measurement functions with hand-computed numbers: building a calibration
 * from two points, turning shapes into pixel and millimetre metrics, grading a calibration, and
 * deciding whether its scale may be used. Two helpers build calibrations and requests around one
 * shared frame size, and the tests change the part under study. Results are value-or-error
 * objects, so a test first asserts the outcome and then reads the matching side. Some inputs carry
 * several faults at once, which makes the order of the checks part of the tested behaviour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

#include "domain/manual_measurement/assess_calibration_quality.hpp"
#include "domain/manual_measurement/calibrate_from_points.hpp"
#include "domain/manual_measurement/compute_manual_metrics.hpp"
#include "domain/manual_measurement/usable_calibration.hpp"

namespace kestrum::domain {
namespace {

using Geometry = model::ManualMeasurementGeometry;
using Metrics = model::ManualMeasurementMetrics;
// Frame shared by both helpers. Valid x runs from 0 to 1279: the calibration test refuses x =
// 1280, and the degenerate shape test accepts x = 1279. The size is also spelled out in expected
// messages, so a change here must be made there too.
constexpr model::Size kFrame{1280, 720};

// Fills the struct directly and so skips the checks of calibrate_from_points, which lets tests
// build scales such as 0, -1 or NaN. The real distance is derived to agree with the 100 pixel
// line: a scale of 0.5 gives 50 mm.
model::CalibrationInfo calibration_with_scale(double scale, model::Size frame = kFrame) {
  return {{0, 0}, {100, 0}, scale, 100.0 * scale, 100.0, frame, 7};
}

// The request's own frame is fixed to kFrame, so a calibration built for another size is a
// mismatch. A test that needs a different frame has to change the request afterwards, together
// with its calibration.
model::ManualMeasurementEvaluationRequest request(Geometry geometry, std::optional<model::CalibrationInfo> calibration,
                                                  std::string id = "m1", std::string label = "Length") {
  return {"evidence", {id, label, std::move(geometry)}, calibration, kFrame};
}

// ---- calibration -------------------------------------------------------------------------------

TEST(CalibrateFromPoints, ScaleIsRealDistanceOverPixelDistance) {
  // The points span a 3-4-5 triangle: √(9 + 16) = 5 pixels, and 10 mm / 5 pixels = 2 mm per pixel.
  // These values are exact in binary, so plain equality works on the doubles.
  const auto info = calibrate_from_points({"e", {0, 0}, {3, 4}, 10.0, kFrame, 1234});
  // The streamed message is evaluated when the assertion fails, so error() is not touched on a
  // successful result.
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_EQ(info->pixel_distance, 5.0);
  EXPECT_EQ(info->millimeters_per_pixel, 2.0);
  EXPECT_EQ(info->real_distance_millimeters, 10.0);
  EXPECT_EQ(info->point1, (model::ImagePoint{0, 0}));
  EXPECT_EQ(info->point2, (model::ImagePoint{3, 4}));
  EXPECT_EQ(info->frame_size, kFrame);
  EXPECT_EQ(info->created_at_ms, 1234u);
}

// The first row breaks two rules, a distance of 0 and coincident points, and expects the distance
// error, so the distance is checked before the points. x = 1280 is the first column beyond the
// frame. The last two rows must succeed: over a 1 pixel line, even the largest double and the
// subnormal 1e-320 count as finite and greater than zero.
TEST(CalibrateFromPoints, RefusesInOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  // A null code marks a row that must succeed; its message is null as well and is not read.
  struct Case {
    model::CalibrationRequest request;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {{"e", {10, 10}, {10, 10}, 0.0, kFrame, 0}, "calibration_real_distance_invalid",
       "Calibration distance must be finite and greater than zero."},
      {{"e", {0, 0}, {10, 0}, std::nan(""), kFrame, 0}, "calibration_real_distance_invalid",
       "Calibration distance must be finite and greater than zero."},
      {{"e", {0, 0}, {10, 0}, inf, kFrame, 0}, "calibration_real_distance_invalid",
       "Calibration distance must be finite and greater than zero."},
      {{"e", {10, 10}, {10, 10}, 5.0, kFrame, 0}, "calibration_points_too_close", "Calibration points are too close."},
      {{"e", {0, 0}, {1280, 0}, 5.0, kFrame, 0}, "project_point_out_of_bounds",
       "Point (1280, 0) must stay inside the 1280 × 720 frame."},
      {{"e", {0, 0}, {1, 0}, 1.7976931348623157e308, kFrame, 0}, nullptr, nullptr},
      {{"e", {0, 0}, {0, 1}, 1e-320, kFrame, 0}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto info = calibrate_from_points(c.request);
    if (c.code == nullptr) {
      EXPECT_TRUE(info) << c.request.real_distance_millimeters;
      continue;
    }
    // ASSERT rather than EXPECT, because an unexpected success must end the test before error() is
    // read below.
    ASSERT_FALSE(info) << c.code;
    EXPECT_EQ(info.error().code, c.code);
    EXPECT_EQ(info.error().message, c.message);
    EXPECT_TRUE(info.error().recoverable);
  }
}

// ---- metrics -----------------------------------------------------------------------------------

TEST(ManualMetrics, LineNeedsACalibrationAndGivesMillimetres) {
  const auto line = Geometry{Geometry::Line{{10, 10}, {13, 14}}};
  const auto measured = compute_manual_metrics(request(line, calibration_with_scale(0.5)));
  ASSERT_TRUE(measured) << measured.error().message;
  const auto& m = std::get<Metrics::Line>(measured->metrics.value);
  EXPECT_EQ(m.pixel_distance, 5.0);
  EXPECT_EQ(m.length_millimeters, 2.5);
  EXPECT_EQ(measured->measurement_id, "m1");
  EXPECT_EQ(measured->label, "Length");
  EXPECT_EQ(measured->geometry, line);
  // The request carries "evidence" as its first value, yet the result's evidence and frame origin
  // fields stay at their empty defaults: compute_manual_metrics does not fill them in.
  EXPECT_TRUE(measured->evidence_id.empty());
  EXPECT_TRUE(measured->frame_source.empty());
  EXPECT_TRUE(measured->frame_hash.empty());
  EXPECT_EQ(measured->frame_sequence, 0u);
  EXPECT_EQ(measured->captured_at_ms, 0u);
}

TEST(ManualMetrics, UnusableCalibrationsCountAsMissing) {
  const double inf = std::numeric_limits<double>::infinity();
  // Each entry breaks one condition: present, greater than zero, finite, or made for the request's
  // frame size. NaN needs its own row because it compares false with everything, so a check
  // written as scale <= 0 would let it through.
  const std::optional<model::CalibrationInfo> unusable[] = {
      std::nullopt,
      calibration_with_scale(0.0),
      calibration_with_scale(-1.0),
      calibration_with_scale(std::nan("")),
      calibration_with_scale(inf),
      calibration_with_scale(0.5, model::Size{640, 480}),  // made for another frame size
  };
  struct Kind {
    Geometry geometry;
    const char* message;
  };
  // The shapes themselves are valid, which leaves the calibration as the one reason for refusal.
  // The circle, for example, has its centre at (10, 10), and the polygon covers 2 square pixels.
  const Kind kinds[] = {
      {Geometry{Geometry::Line{{0, 0}, {5, 5}}}, "Calibrate before measuring line dimensions."},
      {Geometry{Geometry::Rectangle{{0, 0, 5, 5}}}, "Calibrate before measuring rectangle dimensions."},
      {Geometry{Geometry::Circle{{0, 10}, {10, 0}, {20, 10}}}, "Calibrate before measuring circle dimensions."},
      {Geometry{Geometry::Polygon{{{0, 0}, {2, 0}, {0, 2}}}}, "Calibrate before measuring polygon dimensions."},
  };
  for (const auto& calibration : unusable) {
    for (const Kind& k : kinds) {
      const auto measured = compute_manual_metrics(request(k.geometry, calibration));
      ASSERT_FALSE(measured) << k.message;
      // The code is the same for all six calibrations, so a caller cannot tell from it whether the
      // calibration is absent, has a bad scale or belongs to another frame. The text varies with
      // the shape alone.
      EXPECT_EQ(measured.error().code, "measurement_calibration_required");
      EXPECT_EQ(measured.error().message, k.message);
      EXPECT_TRUE(measured.error().recoverable);
    }
    // The angle needs no calibration.
    EXPECT_TRUE(compute_manual_metrics(request(Geometry{Geometry::Angle{{10, 0}, {0, 0}, {0, 10}}}, calibration)));
  }
}

TEST(ManualMetrics, MillimetresThatWouldOverflowMakeTheCalibrationUnusable) {
  // The largest double is about 1.8e308. Areas apply the scale twice: the 50 × 50 rectangle has
  // sides of 5e301 mm, still finite, but their product overflows. The circle of radius 10 and the
  // polygon of 2 square pixels overflow in the same way. The same calibration is therefore usable
  // for one shape and not for another.
  const auto huge = calibration_with_scale(1e300);
  const auto line = compute_manual_metrics(request(Geometry{Geometry::Line{{0, 0}, {5, 0}}}, huge));
  EXPECT_TRUE(line);  // 5e300 is finite
  const auto area = compute_manual_metrics(request(Geometry{Geometry::Rectangle{{0, 0, 50, 50}}}, huge));
  ASSERT_FALSE(area);
  EXPECT_EQ(area.error().code, "measurement_calibration_required");
  EXPECT_EQ(area.error().message, "Calibrate before measuring rectangle dimensions.");
  const auto circle = compute_manual_metrics(request(Geometry{Geometry::Circle{{0, 10}, {10, 0}, {20, 10}}}, huge));
  ASSERT_FALSE(circle);
  EXPECT_EQ(circle.error().code, "measurement_calibration_required");
  const auto polygon = compute_manual_metrics(request(Geometry{Geometry::Polygon{{{0, 0}, {2, 0}, {0, 2}}}}, huge));
  ASSERT_FALSE(polygon);
  EXPECT_EQ(polygon.error().code, "measurement_calibration_required");
}

// The first two values place the rectangle and do not enter the metrics. At 0.25 mm per pixel, 30
// and 40 pixels become 7.5 and 10 mm, and 1200 square pixels × 0.0625 = 75 mm².
TEST(ManualMetrics, Rectangle) {
  const auto measured = compute_manual_metrics(request(Geometry{Geometry::Rectangle{{10, 20, 30, 40}}},
                                                       calibration_with_scale(0.25)));
  ASSERT_TRUE(measured);
  const auto& m = std::get<Metrics::Rectangle>(measured->metrics.value);
  EXPECT_EQ(m.width_pixels, 30u);
  EXPECT_EQ(m.height_pixels, 40u);
  EXPECT_EQ(m.area_pixels_squared, 1200u);
  EXPECT_EQ(m.width_millimeters, 7.5);
  EXPECT_EQ(m.height_millimeters, 10.0);
  EXPECT_EQ(m.area_millimeters_squared, 75.0);
}

// The second point is the vertex. In the last row the rays from (10, 10) are (10, 10) and (10, 0),
// which enclose 45°.
TEST(ManualMetrics, AngleIsMeasuredAtTheVertex) {
  struct Case {
    Geometry::Angle angle;
    double degrees;
  };
  const Case cases[] = {{{{10, 0}, {0, 0}, {0, 10}}, 90.0},
                        {{{20, 10}, {10, 10}, {0, 10}}, 180.0},
                        {{{20, 20}, {10, 10}, {20, 10}}, 45.00000000000001}};
  for (const Case& c : cases) {
    const auto measured = compute_manual_metrics(request(Geometry{c.angle}, std::nullopt));
    ASSERT_TRUE(measured);
    // EXPECT_DOUBLE_EQ accepts a gap of up to four units in the last place, which leaves room for
    // rounding in the trigonometry.
    EXPECT_DOUBLE_EQ(std::get<Metrics::Angle>(measured->metrics.value).angle_degrees, c.degrees);
  }
}

TEST(ManualMetrics, CircleThroughThreePoints) {
  const auto measured = compute_manual_metrics(request(Geometry{Geometry::Circle{{0, 10}, {10, 0}, {20, 10}}},
                                                       calibration_with_scale(0.5)));
  ASSERT_TRUE(measured) << measured.error().message;
  const auto& m = std::get<Metrics::Circle>(measured->metrics.value);
  EXPECT_EQ(m.center_x, 10.0);
  EXPECT_EQ(m.center_y, 10.0);
  EXPECT_EQ(m.radius_pixels, 10.0);
  EXPECT_EQ(m.radius_millimeters, 5.0);
  EXPECT_EQ(m.diameter_millimeters, 10.0);
  // Exact equality on 10π and 25π ties the test to the order of the arithmetic: an algebraically
  // equal rewrite of the formula can change the last bit and fail here.
  EXPECT_EQ(m.circumference_millimeters, 31.41592653589793);
  EXPECT_EQ(m.area_millimeters_squared, 78.53981633974483);
}

TEST(ManualMetrics, DegenerateShapesAreRefused) {
  const auto scale = calibration_with_scale(0.5);
  struct Case {
    Geometry geometry;
    const char* code;
    const char* message;
  };
  // In the second row the first two points differ but lie 1 pixel apart, and that already fails as
  // not distinct. The first polygon is a proper triangle of half a square pixel; it is refused
  // with the same code as the two polygons of zero area.
  const Case cases[] = {
      {Geometry{Geometry::Circle{{0, 0}, {10, 0}, {20, 0}}}, "measurement_circle_collinear",
       "The selected circle points are collinear or too close to collinear."},
      {Geometry{Geometry::Circle{{0, 0}, {1, 0}, {20, 5}}}, "measurement_circle_invalid",
       "Select three distinct points on the circle."},
      // Nearly collinear yet above the determinant limit: measured (radius about 204,500 pixels).
      {Geometry{Geometry::Circle{{0, 0}, {640, 1}, {1279, 0}}}, nullptr, nullptr},
      {Geometry{Geometry::Polygon{{{0, 0}, {1, 0}, {0, 1}}}}, "measurement_polygon_invalid",
       "Invalid polygon measurement."},
      {Geometry{Geometry::Polygon{{{0, 0}, {5, 5}, {10, 10}}}}, "measurement_polygon_invalid",
       "Invalid polygon measurement."},
      {Geometry{Geometry::Polygon{{{3, 3}, {3, 3}, {3, 3}}}}, "measurement_polygon_invalid",
       "Invalid polygon measurement."},
  };
  for (const Case& c : cases) {
    const auto measured = compute_manual_metrics(request(c.geometry, scale));
    if (c.code == nullptr) {
      EXPECT_TRUE(measured);
      continue;
    }
    ASSERT_FALSE(measured) << c.code;
    EXPECT_EQ(measured.error().code, c.code);
    EXPECT_EQ(measured.error().message, c.message);
  }
}

// The triangle is very flat but large: the radius is about 2,000,000² / 2 = 2e12 pixels. Such a
// circle gets its own text, not the collinear one.
TEST(ManualMetrics, HugeCircleRadiusIsInvalid) {
  model::ManualMeasurementEvaluationRequest r =
      request(Geometry{Geometry::Circle{{0, 0}, {2000000, 1}, {4000000, 0}}}, calibration_with_scale(0.5));
  // Both sizes must change together. With kFrame the points would lie outside the frame, and a
  // calibration for another size would be unusable, so either fault could hide the radius check.
  r.frame_size = model::Size{5000000, 10};
  r.calibration->frame_size = r.frame_size;
  const auto measured = compute_manual_metrics(r);
  ASSERT_FALSE(measured);
  EXPECT_EQ(measured.error().message, "Invalid circle measurement.");
}

TEST(ManualMetrics, PolygonAreaAndPerimeter) {
  const auto measured = compute_manual_metrics(request(Geometry{Geometry::Polygon{{{0, 0}, {2, 0}, {0, 2}}}},
                                                       calibration_with_scale(0.5)));
  ASSERT_TRUE(measured);
  const auto& m = std::get<Metrics::Polygon>(measured->metrics.value);
  EXPECT_EQ(m.point_count, 3u);
  EXPECT_EQ(m.area_pixels_squared, 2.0);
  // The perimeter includes the closing edge back to the first point: 2 + √8 + 2. The area in
  // millimetres uses the squared scale, 2 × 0.25 = 0.5.
  EXPECT_EQ(m.perimeter_pixels, 4.0 + std::hypot(2.0, 2.0));
  EXPECT_EQ(m.perimeter_millimeters, 0.5 * m.perimeter_pixels);
  EXPECT_EQ(m.area_millimeters_squared, 0.5);
}

TEST(ManualMetrics, IdentityComesFirstThenGeometry) {
  // Off the frame on purpose. Together with a blank id and no calibration, the first request has
  // three faults, and the identity error must win.
  const auto outside = Geometry{Geometry::Line{{0, 0}, {2000, 0}}};
  const auto blank = compute_manual_metrics(request(outside, std::nullopt, "  "));
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().code, "measurement_identity_invalid");
  EXPECT_EQ(blank.error().message, "Measurement id and label are required.");
  // The id is valid here, so the label alone causes the refusal. U+3000 is the ideographic space:
  // the blank test has to know more than ASCII whitespace.
  EXPECT_FALSE(compute_manual_metrics(request(outside, std::nullopt, "id", "\u3000\t")));

  // Two faults remain, the point outside and the missing calibration. The bounds error comes
  // first, so the order is identity, geometry, calibration.
  const auto out = compute_manual_metrics(request(outside, std::nullopt));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().code, "project_point_out_of_bounds");
  EXPECT_EQ(out.error().message, "Point (2000, 0) must stay inside the 1280 × 720 frame.");

  // Id and label go into the result untrimmed.
  const auto kept = compute_manual_metrics(request(Geometry{Geometry::Angle{{10, 0}, {0, 0}, {0, 10}}}, std::nullopt,
                                                   " a ", " b "));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->measurement_id, " a ");
  EXPECT_EQ(kept->label, " b ");
}

// ---- calibration quality -----------------------------------------------------------------------

TEST(CalibrationQuality, GradesByLineLengthAndFrameSize) {
  using Level = model::CalibrationQualityLevel;
  // Changes the stored line length and leaves the end points 100 pixels apart, so the grades below
  // show that the stored length is used, not one recomputed from the points.
  auto with_line = [](double line) {
    model::CalibrationInfo c = calibration_with_scale(0.1);
    c.pixel_distance = line;
    return c;
  };
  struct Case {
    double line;
    std::optional<model::Size> current;
    Level level;
    const char* message;
    const char* reason;
    bool matched;
  };
  // A length of 80 is still Good and 79.9 is not; NaN lands in the lowest grade. A changed frame
  // size supplies both texts and lowers Good to Check, but it does not lift a 20 pixel line out of
  // Poor. An unknown current size also caps the grade at Check and counts as not matched.
  const Case cases[] = {
      {120, kFrame, Level::Good, "Calibration is usable.", "Calibration line length is good.", true},
      {80, kFrame, Level::Good, "Calibration is usable.", "Calibration line length is good.", true},
      {79.9, kFrame, Level::Check, "Calibration should be checked.",
       "Calibration line is short. A longer line is recommended.", true},
      {39.9, kFrame, Level::Poor, "Calibration line is too short.",
       "Calibration line is too short. Use a longer calibration line.", true},
      {std::nan(""), kFrame, Level::Poor, "Calibration line is too short.",
       "Calibration line is too short. Use a longer calibration line.", true},
      {120, model::Size{640, 480}, Level::Check, "Frame size changed.", "Frame size changed. Recheck calibration.",
       false},
      {20, model::Size{640, 480}, Level::Poor, "Frame size changed.", "Frame size changed. Recheck calibration.", false},
      {120, std::nullopt, Level::Check, "Calibration should be checked.",
       "Frame size is not available. Recheck calibration if the camera setup changed.", false},
      {50, std::nullopt, Level::Check, "Calibration should be checked.",
       "Frame size is not available. Recheck calibration if the camera setup changed.", false},
  };
  for (const Case& c : cases) {
    const auto q = assess_calibration_quality(with_line(c.line), c.current);
    EXPECT_EQ(q.quality, c.level) << c.line;
    EXPECT_EQ(q.message, c.message) << c.line;
    EXPECT_EQ(q.reason, c.reason) << c.line;
    EXPECT_EQ(q.is_frame_size_matched, c.matched) << c.line;
    EXPECT_EQ(q.saved_frame_size, kFrame);
    EXPECT_EQ(q.current_frame_size, c.current);
    EXPECT_EQ(q.millimeters_per_pixel, 0.1);
  }
}

TEST(CalibrationQuality, WithoutAUsableCalibrationItIsUnknown) {
  // The second entry was made for kFrame, yet is_frame_size_matched must be false: an unusable
  // calibration is treated like an absent one, and none of its values are reported. The current
  // frame size is still passed through.
  for (const auto& calibration : {std::optional<model::CalibrationInfo>{}, std::optional{calibration_with_scale(0.0)}}) {
    const auto q = assess_calibration_quality(calibration, kFrame);
    EXPECT_EQ(q.quality, model::CalibrationQualityLevel::Unknown);
    EXPECT_EQ(q.message, "Not calibrated.");
    EXPECT_EQ(q.reason, "Not calibrated.");
    EXPECT_FALSE(q.pixel_distance.has_value());
    EXPECT_FALSE(q.millimeters_per_pixel.has_value());
    EXPECT_FALSE(q.saved_frame_size.has_value());
    EXPECT_EQ(q.current_frame_size, kFrame);
    EXPECT_FALSE(q.is_frame_size_matched);
  }
}

TEST(UsableScale, NeedsTheSameFrameSizeAndAPositiveFiniteScale) {
  EXPECT_EQ(usable_scale(calibration_with_scale(0.5), kFrame), 0.5);
  EXPECT_EQ(usable_scale(calibration_with_scale(5e-324), kFrame), 5e-324);  // subnormal counts
  // One row of difference is enough to reject the calibration.
  EXPECT_EQ(usable_scale(calibration_with_scale(0.5), model::Size{1280, 721}), std::nullopt);
  EXPECT_EQ(usable_scale(std::nullopt, kFrame), std::nullopt);
  // Negative zero equals zero, so it fails the test for a positive scale.
  EXPECT_EQ(usable_scale(calibration_with_scale(-0.0), kFrame), std::nullopt);
}

}  // namespace
}  // namespace kestrum::domain
