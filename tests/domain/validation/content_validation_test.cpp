/*
 * Runs tables of calibrations and measurement geometries through their validators and compares the
 * first failure with an expected code and message. Many cases break two rules at once, so the
 * tables fix the order of the checks as well as the rules themselves. All cases use a 100 × 50
 * frame, in which points run to (99, 49) while rectangles may end at 100 and 50.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/validation/validate_calibration_info.hpp"
#include "domain/validation/validate_measurement_geometry.hpp"

namespace kestrum::domain {
namespace {

using Geometry = model::ManualMeasurementGeometry;

struct Expectation {
  const char* code;  // nullptr: passes
  const char* message;
};

// A null code means the case must pass, and the function returns before it compares texts. The
// fatal assertion ends this helper alone, so the caller's loop goes on with the next case; the
// label tells which one failed.
void expect(const std::expected<void, model::CommandError>& result, const Expectation& e, const std::string& label) {
  if (e.code == nullptr) {
    EXPECT_TRUE(result) << label << ": " << (result ? "" : result.error().message);
    return;
  }
  ASSERT_FALSE(result) << label;
  EXPECT_EQ(result.error().code, e.code) << label;
  EXPECT_EQ(result.error().message, e.message) << label;
  EXPECT_TRUE(result.error().recoverable) << label;
}

TEST(ValidateCalibrationInfo, RulesInOrder) {
  const model::Size frame{100, 50};
  const model::CalibrationInfo good{{0, 0}, {99, 49}, 0.1, 11.0, 110.0, frame, 0};
  // Hands each change a fresh copy of good, so changes never add up from case to case.
  auto with = [&](auto change) {
    model::CalibrationInfo c = good;
    change(c);
    return c;
  };
  struct Case {
    const char* name;
    model::CalibrationInfo calibration;
    Expectation expected;
  };
  // The order is bounds, distinct points, frame size, then scale. Identical points at (200, 0)
  // thus report the bounds, and a wrong frame with a zero distance reports the frame. NaN and
  // infinity need their own cases: NaN makes every comparison with zero false, and infinity is
  // greater than zero, so neither is caught by a plain test for values of zero or less.
  const Case cases[] = {
      {"good", good, {nullptr, nullptr}},
      {"point1 at x = W", with([](auto& c) { c.point1 = {100, 0}; }),
       {"project_point_out_of_bounds", "Point (100, 0) must stay inside the 100 × 50 frame."}},
      {"point2 at y = H", with([](auto& c) { c.point2 = {3, 50}; }),
       {"project_point_out_of_bounds", "Point (3, 50) must stay inside the 100 × 50 frame."}},
      {"same points", with([](auto& c) { c.point2 = c.point1; }),
       {"project_calibration_points_invalid", "Calibration points must be different."}},
      {"same points outside", with([](auto& c) { c.point1 = c.point2 = {200, 0}; }),
       {"project_point_out_of_bounds", "Point (200, 0) must stay inside the 100 × 50 frame."}},
      {"other frame and zero pixels", with([](auto& c) { c.frame_size = {100, 51}; c.pixel_distance = 0; }),
       {"project_calibration_frame_mismatch", "Calibration frame size must match the project frame size."}},
      {"zero pixel distance", with([](auto& c) { c.pixel_distance = 0; }),
       {"project_calibration_scale_invalid", "Calibration distances and scale must be finite and greater than zero."}},
      {"NaN scale", with([](auto& c) { c.millimeters_per_pixel = std::nan(""); }),
       {"project_calibration_scale_invalid", "Calibration distances and scale must be finite and greater than zero."}},
      {"infinite real distance",
       with([](auto& c) { c.real_distance_millimeters = std::numeric_limits<double>::infinity(); }),
       {"project_calibration_scale_invalid", "Calibration distances and scale must be finite and greater than zero."}},
  };
  for (const Case& c : cases) {
    expect(validate_calibration_info(c.calibration, frame.width, frame.height), c.expected, c.name);
  }
}

TEST(ValidateMeasurementGeometry, RulesPerKind) {
  const std::uint32_t w = 100, h = 50;
  struct Case {
    const char* name;
    Geometry geometry;
    Expectation expected;
  };
  // For points, bounds come before duplicates, and all points are checked first: the circle with a
  // repeated (1, 1) reports (1, 60). Duplicates count between any two points, as the angle's first
  // and third show, but a polygon may repeat points. A polygon's point count and a rectangle's
  // size come before their bounds. For rectangles 90 + 10 = 100 fits and 91 + 10 does not;
  // 0xFFFFFFF0 + 0x20 would wrap to 16 in 32 bits and must still be refused.
  const Case cases[] = {
      {"line", Geometry{Geometry::Line{{0, 0}, {99, 49}}}, {nullptr, nullptr}},
      {"line outside then duplicate", Geometry{Geometry::Line{{100, 0}, {100, 0}}},
       {"project_point_out_of_bounds", "Point (100, 0) must stay inside the 100 × 50 frame."}},
      {"line duplicate", Geometry{Geometry::Line{{5, 5}, {5, 5}}},
       {"project_measurement_geometry_invalid", "The line measurement contains duplicate points."}},
      {"angle duplicate", Geometry{Geometry::Angle{{5, 5}, {6, 6}, {5, 5}}},
       {"project_measurement_geometry_invalid", "The angle measurement contains duplicate points."}},
      {"circle duplicate", Geometry{Geometry::Circle{{1, 1}, {9, 9}, {9, 9}}},
       {"project_measurement_geometry_invalid", "The circle measurement contains duplicate points."}},
      {"circle third point outside", Geometry{Geometry::Circle{{1, 1}, {1, 1}, {1, 60}}},
       {"project_point_out_of_bounds", "Point (1, 60) must stay inside the 100 × 50 frame."}},
      {"rectangle to the edge", Geometry{Geometry::Rectangle{{90, 0, 10, 50}}}, {nullptr, nullptr}},
      {"rectangle one past the edge", Geometry{Geometry::Rectangle{{91, 0, 10, 50}}},
       {"project_measurement_rectangle_out_of_bounds", "The rectangle measurement exceeds the frame bounds."}},
      {"rectangle overflowing", Geometry{Geometry::Rectangle{{0xFFFFFFF0u, 0, 0x20, 5}}},
       {"project_measurement_rectangle_out_of_bounds", "The rectangle measurement exceeds the frame bounds."}},
      {"empty rectangle outside", Geometry{Geometry::Rectangle{{500, 0, 0, 5}}},
       {"project_measurement_rectangle_invalid", "A rectangle measurement must have positive width and height."}},
      {"polygon with repeated points", Geometry{Geometry::Polygon{{{1, 1}, {1, 1}, {5, 9}}}}, {nullptr, nullptr}},
      {"polygon of two outside points", Geometry{Geometry::Polygon{{{500, 500}, {600, 600}}}},
       {"project_polygon_invalid", "A polygon measurement requires at least three points."}},
      {"polygon point outside", Geometry{Geometry::Polygon{{{1, 1}, {2, 2}, {3, 50}}}},
       {"project_point_out_of_bounds", "Point (3, 50) must stay inside the 100 × 50 frame."}},
  };
  for (const Case& c : cases) {
    expect(validate_measurement_geometry(c.geometry, w, h), c.expected, c.name);
  }
}

}  // namespace
}  // namespace kestrum::domain
