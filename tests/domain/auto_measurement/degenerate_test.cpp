// Degenerate input never crashes, hangs or yields a non-finite member: flat, black and white
// planes and ROIs down to one pixel, handed to the tools directly (past the ROI check).
#include <gtest/gtest.h>

#include <cmath>

#include "domain/auto_measurement/circle_diameter_tool.hpp"
#include "domain/auto_measurement/edge_pair_tool.hpp"
#include "domain/auto_measurement/preview.hpp"
#include "domain/auto_measurement/rectangle_size_tool.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementDirection;
using kestrum::model::AutoMeasurementResultStatus;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;

namespace {

// Rejects NaN as well as both infinities, the usual outcome of dividing by a zero count or a zero
// length. A result without values passes the loop untouched, so the two quality figures are
// checked in either case. EXPECT lets one run report every bad member.
void expect_finite(const kestrum::model::AutoMeasurementToolResult& result) {
  EXPECT_TRUE(std::isfinite(result.quality.score));
  EXPECT_TRUE(std::isfinite(result.quality.support_ratio));
  for (const auto& v : result.values) {
    EXPECT_TRUE(std::isfinite(v.pixels));
    EXPECT_TRUE(std::isfinite(v.value));
  }
}

}  // namespace

// Runs 3 grey levels by 6 ROIs, with both scan directions for the edge pair: 36 edge pair runs, 18
// circles and 18 rectangles. A uniform plane has no edge at all, so each tool has to end in its
// "not found" path and still return a complete result.
TEST(DegenerateInput, ToolsReportAStatusWithItsText) {
  // One column, one row, a single pixel away from the origin, 2 by 2, an empty ROI, and the full
  // plane. The last one is large enough to scan, so there the missing contrast alone causes the
  // failure.
  const std::vector<Roi> rois{{0, 0, 1, 40}, {0, 0, 40, 1}, {3, 3, 1, 1}, {0, 0, 2, 2}, {0, 0, 0, 0}, {0, 0, 40, 40}};
  for (std::uint8_t grey : {std::uint8_t(0), std::uint8_t(128), std::uint8_t(255)}) {
    const auto plane = kestrum::test::uniform_plane(40, 40, grey);
    for (const Roi& roi : rois) {
      for (auto direction : {AutoMeasurementDirection::Vertical, AutoMeasurementDirection::Horizontal}) {
        const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Gap, roi, direction);
        const auto pair = am::measure_edge_pair(plane.pixels, 40, 40, std::nullopt, tool, roi);
        EXPECT_EQ(pair.status, AutoMeasurementResultStatus::Warning);
        EXPECT_EQ(pair.message, "No stable edge pair found.");
        expect_finite(pair);
      }
      const auto circle_tool = kestrum::test::make_tool(AutoMeasurementToolType::CircleDiameter, roi);
      const auto circle = am::measure_circle_diameter(plane.pixels, 40, 40, std::nullopt, circle_tool, roi);
      EXPECT_EQ(circle.message, "Circle not found.");
      expect_finite(circle);
      const auto rect_tool = kestrum::test::make_tool(AutoMeasurementToolType::RectangleWidthHeight, roi);
      const auto rect = am::measure_rectangle_size(plane.pixels, 40, 40, std::nullopt, rect_tool, roi);
      EXPECT_EQ(rect.status, AutoMeasurementResultStatus::Warning);
      // The rectangle text is not pinned to one wording; it only has to be present, so that the
      // user gets an explanation.
      EXPECT_FALSE(rect.message.empty());
      expect_finite(rect);
    }
  }
}

// The preview takes an RGB frame instead of a grey plane, so the conversion is covered too. The
// two tool types are run on a narrow ROI, 5 wide and 40 high.
TEST(DegenerateInput, PreviewOfBlackAndWhiteFrames) {
  for (std::uint8_t grey : {std::uint8_t(0), std::uint8_t(255)}) {
    const auto rgb = kestrum::test::rgb_of(kestrum::test::uniform_plane(40, 40, grey));
    for (auto type : {AutoMeasurementToolType::EdgeDistance, AutoMeasurementToolType::Height}) {
      const auto preview = am::preview_edges(rgb, 40, 40, kestrum::test::make_tool(type, Roi{0, 0, 5, 40}));
      // The preview is an optional: finding no edges must still give a preview with a warning, not
      // an empty one. ASSERT guards the dereferences below.
      ASSERT_TRUE(preview);
      EXPECT_EQ(preview->status, AutoMeasurementResultStatus::Warning);
      EXPECT_EQ(preview->message, "No edge points found. Try lowering threshold or checking lighting.");
    }
  }
}
