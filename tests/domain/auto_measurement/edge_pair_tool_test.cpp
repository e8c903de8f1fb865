// The edge pair tools on the bar frame: labels, directions and refusals.
#include <gtest/gtest.h>

#include "domain/auto_measurement/edge_pair_tool.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementDirection;
using kestrum::model::AutoMeasurementGeometryEdgePair;
using kestrum::model::AutoMeasurementGeometryNone;
using kestrum::model::AutoMeasurementResultStatus;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;

namespace {

// One row of the table. A row with a label expects a measured pair and runs the numeric checks; a
// row without one expects a refusal, told apart by its status and message.
struct EdgeToolCase {
  const char* name;
  AutoMeasurementToolType type;
  AutoMeasurementDirection direction;
  AutoMeasurementResultStatus status;
  const char* label;  // empty: no value
  const char* message;
};

class EdgePairTool : public ::testing::TestWithParam<EdgeToolCase> {};

}  // namespace

// The measured rows share one set of expected numbers because they look at the same two horizontal
// edges of the bar. What changes with the tool type is the label and how direction Any is treated.
TEST_P(EdgePairTool, MeasuresTheBarFrame) {
  const EdgeToolCase& c = GetParam();
  const auto plane = kestrum::test::bar_plane();
  const Roi roi{0, 0, 50, 100};
  const auto tool = kestrum::test::make_tool(c.type, roi, c.direction);
  const auto result = am::measure_edge_pair(plane.pixels, 50, 100, std::nullopt, tool, roi);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.message, c.message);
  // Wrapping the C string compares its content instead of its pointer. A refusal has to leave both
  // values and geometry unset, so the pair checks below do not apply to it.
  if (std::string(c.label).empty()) {
    EXPECT_TRUE(result.values.empty());
    EXPECT_TRUE(std::holds_alternative<AutoMeasurementGeometryNone>(result.geometry.value));
    return;
  }
  // An ASSERT, because values[0] is read next and would be out of range in an empty list.
  ASSERT_EQ(result.values.size(), 1u);
  EXPECT_EQ(result.values[0].label, c.label);
  // 79.5 - 19.5 = 60, the distance between the two positions checked below.
  EXPECT_DOUBLE_EQ(result.values[0].pixels, 60.0);
  EXPECT_EQ(result.values[0].unit, "px");
  const auto* pair = std::get_if<AutoMeasurementGeometryEdgePair>(&result.geometry.value);
  // get_if yields null when the variant holds another geometry, so the test must stop here before
  // pair is dereferenced.
  ASSERT_NE(pair, nullptr);
  // This holds for height_any too: Height turns Any into Vertical, and the geometry reports the
  // resolved direction.
  EXPECT_EQ(pair->direction, AutoMeasurementDirection::Vertical);
  // An edge sits halfway between the rows on its two sides: rows 19 and 20 give 19.5, rows 79 and
  // 80 give 79.5.
  EXPECT_EQ(pair->first_position, 19.5);
  EXPECT_EQ(pair->second_position, 79.5);
  // One point per interior column: 50 columns less the outermost one on either side.
  EXPECT_EQ(pair->edge_points_a.size(), 48u);
  EXPECT_EQ(result.quality.message, "Edge pair is stable.");
}

// Any is enough for Height but not for EdgeDistance, which refuses it before measuring a pair.
// Width with Any fails differently: it does search, but the bar has no left and right edges to
// pair up. The name field becomes the test suffix, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, EdgePairTool,
    ::testing::Values(
        EdgeToolCase{"height_any", AutoMeasurementToolType::Height, AutoMeasurementDirection::Any,
                     AutoMeasurementResultStatus::Measured, "Height", "Tolerance is not configured."},
        EdgeToolCase{"distance_any", AutoMeasurementToolType::EdgeDistance, AutoMeasurementDirection::Any,
                     AutoMeasurementResultStatus::Warning, "",
                     "Edge pair distance requires Horizontal or Vertical direction."},
        EdgeToolCase{"distance_vertical", AutoMeasurementToolType::EdgeDistance, AutoMeasurementDirection::Vertical,
                     AutoMeasurementResultStatus::Measured, "Distance", "Tolerance is not configured."},
        EdgeToolCase{"gap_vertical", AutoMeasurementToolType::Gap, AutoMeasurementDirection::Vertical,
                     AutoMeasurementResultStatus::Measured, "Gap", "Tolerance is not configured."},
        EdgeToolCase{"width_any", AutoMeasurementToolType::Width, AutoMeasurementDirection::Any,
                     AutoMeasurementResultStatus::Warning, "", "No stable edge pair found."}),
    [](const auto& info) { return std::string(info.param.name); });

// The same tool measures a Gap in the gap_vertical row, so the refusal here comes from the
// Horizontal set on the ROI.
TEST(EdgePairToolDirection, SearchRoiDirectionOverridesTheTool) {
  const auto plane = kestrum::test::bar_plane();
  const Roi roi{0, 0, 50, 100};
  auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, roi, AutoMeasurementDirection::Vertical);
  tool.search_roi->direction = AutoMeasurementDirection::Horizontal;
  const auto result = am::measure_edge_pair(plane.pixels, 50, 100, std::nullopt, tool, roi);
  EXPECT_EQ(result.status, AutoMeasurementResultStatus::Warning);
  EXPECT_EQ(result.message, "No stable edge pair found.");
}

TEST(EdgePairToolFailures, OneEdgeOnlyIsAWarningWithoutGeometry) {
  // Only the top step lies in a band: rows 0..19 dark, the rest bright.
  const auto plane = kestrum::test::make_plane(50, 100, [](std::uint32_t, std::uint32_t y) { return std::uint8_t(y >= 20 ? 200 : 0); });
  const Roi roi{0, 0, 50, 100};
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Height, roi);
  const auto result = am::measure_edge_pair(plane.pixels, 50, 100, std::nullopt, tool, roi);
  EXPECT_EQ(result.status, AutoMeasurementResultStatus::Warning);
  EXPECT_EQ(result.message, "Only one edge found. Adjust Search ROI or threshold.");
  // The refusal text goes into both the result and its quality, so the two must stay in step.
  EXPECT_EQ(result.quality.message, result.message);
  EXPECT_TRUE(std::holds_alternative<AutoMeasurementGeometryNone>(result.geometry.value));
}

TEST(EdgePairToolFailures, TooFewInliersKeepTheGeometry) {
  // A narrow ROI: 4 interior columns, fewer than the 8 points a band needs.
  const auto plane = kestrum::test::bar_plane();
  const Roi roi{0, 0, 6, 100};
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Height, roi);
  const auto result = am::measure_edge_pair(plane.pixels, 50, 100, std::nullopt, tool, roi);
  EXPECT_EQ(result.status, AutoMeasurementResultStatus::Warning);
  EXPECT_EQ(result.message, "Not enough points on one edge.");
  // Two edges were located here, unlike in the one-edge case, so the pair stays available as
  // geometry although no value is reported.
  EXPECT_TRUE(std::holds_alternative<AutoMeasurementGeometryEdgePair>(result.geometry.value));
  EXPECT_TRUE(result.values.empty());
}

TEST(EdgePairToolCalibration, ReportsMillimetres) {
  const auto plane = kestrum::test::bar_plane();
  const Roi roi{0, 0, 50, 100};
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Height, roi);
  // 60 pixels at a scale of 0.5 give 30 mm. The other two calibration arguments repeat the frame
  // size.
  const auto result = am::measure_edge_pair(plane.pixels, 50, 100, kestrum::test::calibration(0.5, 50, 100), tool, roi);
  ASSERT_EQ(result.values.size(), 1u);
  EXPECT_EQ(result.values[0].unit, "mm");
  EXPECT_DOUBLE_EQ(result.values[0].value, 30.0);
}
