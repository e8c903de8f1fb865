/*
 * Pins down two ROI rules: validate_roi accepts or rejects one rectangle for a frame, and
 * revalidate_rois_for_frame_size processes a whole list when a frame size arrives. A real change
 * of size drops the complete list, while an unknown or equal previous size leads to clipping, with
 * removal of what becomes too small. The ids in the result tell which ROIs were touched, and the
 * message is chosen from the same counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/roi/revalidate_rois_for_frame_size.hpp"
#include "domain/roi/validate_roi.hpp"

namespace kestrum::domain {
namespace {

TEST(ValidateRoi, SizeComesBeforeBoundsAndTheFrameEdgeIsInside) {
  struct Case {
    model::Roi roi;
    std::uint32_t width, height;
    const char* code;  // nullptr: valid
    const char* message;
  };
  // Bounds are exclusive at the far side: 1275 + 5 = 1280 is valid, 1 + 5 = 6 in a frame of 5 is
  // not. The fourth case is both too small and outside and must report the size. Where x + width
  // or y + height no longer fits in 32 bits, as in 0xFFFFFFFC + 5, the message leaves out the
  // frame size.
  const Case cases[] = {
      {{0, 0, 5, 5}, 5, 5, nullptr, nullptr},
      {{1, 0, 5, 5}, 5, 5, "roi_out_of_bounds", "ROI must stay inside the 5 × 5 frame."},
      {{0, 1, 5, 5}, 1280, 5, "roi_out_of_bounds", "ROI must stay inside the 1280 × 5 frame."},
      {{2000, 2000, 4, 100}, 10, 10, "roi_too_small", "ROI must be at least 5 × 5 pixels."},
      {{0, 0, 5, 4}, 10, 10, "roi_too_small", "ROI must be at least 5 × 5 pixels."},
      {{0xFFFFFFFFu, 0, 5, 5}, 10, 10, "roi_out_of_bounds", "ROI exceeds the frame bounds."},
      {{0, 0xFFFFFFFCu, 5, 5}, 10, 10, "roi_out_of_bounds", "ROI exceeds the frame bounds."},
      {{1275, 715, 5, 5}, 1280, 720, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto result = validate_roi(c.roi, c.width, c.height);
    if (c.code == nullptr) {
      EXPECT_TRUE(result) << c.roi.x << "," << c.roi.y;
      // A valid case ends here, since the checks below read error(), which exists only on failure.
      continue;
    }
    ASSERT_FALSE(result) << c.roi.x << "," << c.roi.y;
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_TRUE(result.error().recoverable);
  }
}

// The name is derived from the id, so comparing whole ROIs also shows that clipping leaves the id,
// the name and the flag alone.
model::NamedRoi named(std::string id, model::Roi rect) { return {id, "name " + id, rect, false}; }

// Both rectangles would still fit in 640 × 480. They are cleared all the same, because coordinates
// drawn on a frame of another size no longer mark the same place.
TEST(RevalidateRois, ARealSizeChangeClearsEveryRoi) {
  const auto result = revalidate_rois_for_frame_size(
      {{named("a", {0, 0, 10, 10}), named("b", {20, 20, 10, 10})}, model::Size{1280, 720}, model::Size{640, 480}});
  EXPECT_TRUE(result.rois.empty());
  EXPECT_EQ(result.removed_roi_ids, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(result.clamped_roi_ids.empty());
  EXPECT_EQ(result.cleared_roi_count, 2u);
  EXPECT_TRUE(result.frame_size_changed);
  EXPECT_EQ(result.message, "Frame size changed to 640 × 480; 2 ROI(s) were cleared for safety.");
  EXPECT_EQ(result.previous_frame_size, (model::Size{1280, 720}));
  EXPECT_EQ(result.new_frame_size, (model::Size{640, 480}));
}

// The flag reports the change, but the message depends on whether anything was cleared; with an
// empty list it stays the neutral one.
TEST(RevalidateRois, ASizeChangeWithoutRoisReportsValidCoordinates) {
  const auto result = revalidate_rois_for_frame_size({{}, model::Size{1280, 720}, model::Size{640, 480}});
  EXPECT_TRUE(result.frame_size_changed);
  EXPECT_EQ(result.cleared_roi_count, 0u);
  EXPECT_EQ(result.message, "ROI coordinates remain valid for the current frame size.");
}

// An absent previous size counts as no change. "clip" keeps 640 - 600 = 40 columns; "gone" would
// keep 640 - 637 = 3, below the minimum of 5, so it is listed as removed and not as clamped as
// well.
TEST(RevalidateRois, WithoutAChangeRoisAreClippedOrRemoved) {
  const model::NamedRoi inside = named("in", {10, 10, 50, 50});
  const auto result = revalidate_rois_for_frame_size(
      {{named("clip", {600, 10, 100, 50}), named("gone", {637, 10, 100, 50}), inside}, std::nullopt,
       model::Size{640, 480}});
  EXPECT_FALSE(result.frame_size_changed);
  ASSERT_EQ(result.rois.size(), 2u);
  EXPECT_EQ(result.rois[0], named("clip", {600, 10, 40, 50}));
  EXPECT_EQ(result.rois[1], inside);
  EXPECT_EQ(result.clamped_roi_ids, std::vector<std::string>{"clip"});
  EXPECT_EQ(result.removed_roi_ids, std::vector<std::string>{"gone"});
  EXPECT_EQ(result.message, "1 ROI(s) clamped and 1 invalid ROI(s) removed for the current frame size.");
  EXPECT_FALSE(result.previous_frame_size.has_value());
}

// A ROI that covers the full frame and one of the minimum size both sit on a boundary of the rules
// and must pass through untouched.
TEST(RevalidateRois, SameSizeKeepsRoisInsideUnchanged) {
  const std::vector<model::NamedRoi> rois{named("a", {0, 0, 640, 480}), named("b", {100, 100, 5, 5})};
  const auto result = revalidate_rois_for_frame_size({rois, model::Size{640, 480}, model::Size{640, 480}});
  EXPECT_EQ(result.rois, rois);
  EXPECT_TRUE(result.removed_roi_ids.empty());
  EXPECT_TRUE(result.clamped_roi_ids.empty());
  EXPECT_EQ(result.message, "ROI coordinates remain valid for the current frame size.");
}

// In 32 bits 5 + 0xFFFFFFFF wraps to 4, which would make "wide" end before it starts. With a
// saturated end it is cut at 100 and keeps 95 columns, while "far" starts beyond the frame and is
// removed.
TEST(RevalidateRois, SaturatesAtTheLargestCoordinate) {
  const auto result = revalidate_rois_for_frame_size(
      {{named("far", {0xFFFFFFF0u, 0, 0x100u, 10}), named("wide", {5, 5, 0xFFFFFFFFu, 10})}, std::nullopt,
       model::Size{100, 100}});
  ASSERT_EQ(result.rois.size(), 1u);
  EXPECT_EQ(result.rois[0].rect, (model::Roi{5, 5, 95, 10}));
  EXPECT_EQ(result.removed_roi_ids, std::vector<std::string>{"far"});
}

}  // namespace
}  // namespace kestrum::domain
