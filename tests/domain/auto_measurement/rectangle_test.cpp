// The rectangle size tool: boundaries, refusals, grades and the two tolerance verdicts.
#include <gtest/gtest.h>

#include "domain/auto_measurement/rectangle_size_tool.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementEvaluationMode;
using kestrum::model::AutoMeasurementGeometryRectangle;
using kestrum::model::AutoMeasurementQualityLevel;
using kestrum::model::AutoMeasurementResultStatus;
using kestrum::model::AutoMeasurementTolerance;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;

namespace {

// Measures without calibration, so sizes come out in pixels. When configured is null a default
// rectangle tool is made for roi; otherwise the given tool is copied and should have been built
// for the same roi.
kestrum::model::AutoMeasurementToolResult measure(const kestrum::test::GreyPlane& plane, Roi roi,
                                                  kestrum::model::AutoMeasurementTool* configured = nullptr) {
  auto tool = configured ? *configured : kestrum::test::make_tool(AutoMeasurementToolType::RectangleWidthHeight, roi);
  return am::measure_rectangle_size(plane.pixels, plane.width, plane.height, std::nullopt, tool, roi);
}

}  // namespace

TEST(RectangleSizeTool, MeasuresAnAxisAlignedTarget) {
  // The target covers columns 30 to 99 and rows 35 to 84, so it is 70 wide and 50 high.
  const auto plane = kestrum::test::rectangle_plane(140, 120, 30, 35, 100, 85);
  const auto result = measure(plane, Roi{10, 10, 110, 100});
  ASSERT_EQ(result.values.size(), 2u);
  EXPECT_EQ(result.values[0].label, "Width");
  EXPECT_EQ(result.values[1].label, "Height");
  EXPECT_NEAR(result.values[0].pixels, 70.0, 1.0);
  EXPECT_NEAR(result.values[1].pixels, 50.0, 1.0);
  EXPECT_EQ(result.quality.level, AutoMeasurementQualityLevel::Good);
  EXPECT_EQ(result.quality.message, "Width and height measured under the current setup.");
  EXPECT_EQ(result.status, AutoMeasurementResultStatus::Measured);
  EXPECT_EQ(result.message, "Tolerance is not configured.");
  const auto* rect = std::get_if<AutoMeasurementGeometryRectangle>(&result.geometry.value);
  ASSERT_NE(rect, nullptr);
  // The ROI starts at 10, so a position relative to the ROI would be 19.5; 29.5 shows that its
  // offset was added back.
  EXPECT_NEAR(rect->left, 29.5, 1.0);  // frame pixels
  EXPECT_NEAR(rect->bottom, 84.5, 1.0);
}

TEST(RectangleSizeTool, Refusals) {
  const auto plane = kestrum::test::rectangle_plane(140, 120, 30, 35, 100, 85);
  // 23 pixels is one below the smallest accepted side. The 24 × 24 ROI at the end passes this
  // check and fails later, for lack of boundaries.
  const auto small = measure(plane, Roi{0, 0, 23, 100});
  EXPECT_EQ(small.status, AutoMeasurementResultStatus::Warning);
  EXPECT_EQ(small.message, "Search ROI is too small. Use a larger ROI around the rectangular target.");
  EXPECT_TRUE(small.values.empty());

  const auto flat = kestrum::test::uniform_plane(60, 60, 128);
  EXPECT_EQ(measure(flat, Roi{0, 0, 60, 60}).message, "Could not find reliable rectangular boundaries.");
  EXPECT_EQ(measure(flat, Roi{0, 0, 24, 24}).message, "Could not find reliable rectangular boundaries.");
}

TEST(RectangleSizeTool, TightRoiIsFair) {
  // The target reaches 2 pixels from the ROI's left edge.
  const auto plane = kestrum::test::rectangle_plane(100, 100, 2, 25, 70, 75);
  // The other sides have 25 pixels or more of clearance, so the left one causes the Fair grade.
  // The size is still measured, and the result message puts the quality remark before the
  // tolerance text.
  const auto result = measure(plane, Roi{0, 0, 100, 100});
  EXPECT_EQ(result.quality.level, AutoMeasurementQualityLevel::Fair);
  EXPECT_EQ(result.quality.message, "ROI may be too tight. Include more area around the object.");
  EXPECT_EQ(result.message, "ROI may be too tight. Include more area around the object. Tolerance is not configured.");
}

TEST(RectangleSizeTool, WidthNgAndHeightUncalibratedIsNg) {
  const auto plane = kestrum::test::rectangle_plane(140, 120, 30, 35, 100, 85);
  const Roi roi{10, 10, 110, 100};
  auto tool = kestrum::test::make_tool(AutoMeasurementToolType::RectangleWidthHeight, roi);
  tool.evaluation_mode = AutoMeasurementEvaluationMode::ToleranceCheck;
  AutoMeasurementTolerance px;
  px.enabled = true;
  px.mode = kestrum::model::AutoMeasurementToleranceMode::MinMax;
  px.minimum_value = 10;
  px.maximum_value = 20;
  px.unit = "px";
  // Copied after px is complete, so both tolerances share mode and limits and differ in the unit
  // alone.
  AutoMeasurementTolerance mm = px;
  mm.unit = "mm";
  tool.width_tolerance = px;
  tool.height_tolerance = mm;
  const auto result = measure(plane, roi, &tool);
  // The width of about 70 pixels is outside 10 to 20. The height limit is in mm and cannot be
  // judged without calibration, but the failed width must still decide the status, and the message
  // names the width alone.
  EXPECT_EQ(result.status, AutoMeasurementResultStatus::Ng);
  EXPECT_EQ(result.message, "Width outside tolerance.");
}

TEST(RectangleProfiles, SmoothingAndPeaks) {
  const std::vector<double> profile{0, 5, 10, 5, 0};
  // The window reaches two samples to each side and shrinks at the ends: index 0 averages (0 + 5 +
  // 10) / 3 = 5, index 2 averages 20 / 5 = 4.
  const auto smoothed = am::smooth_profile(profile);
  EXPECT_DOUBLE_EQ(smoothed[0], 5.0);
  EXPECT_DOUBLE_EQ(smoothed[2], 4.0);
  const std::vector<double> ties{1, 7, 3, 7, 2};
  // Of two equal peaks the first wins. The end of 10 lies past the five samples and is cut to the
  // profile's length.
  EXPECT_EQ(am::find_profile_peak(ties, 0, 10).first, 1u);
  // Starting at 2 skips the first peak, and the index returned still counts from the start of the
  // profile.
  EXPECT_EQ(am::find_profile_peak(ties, 2, 10).first, 3u);
}
