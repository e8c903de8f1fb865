/*
 * Runs the reference inspection on small synthetic frames and checks decisions, counts, messages
 * and error codes. Most tests paint or shift a copy of the reference, call
 * run_reference_inspection, and compare the outcome per ROI and for the whole frame. The mask test
 * feeds such a result on to build_ng_evidence_mask together with the same two frames. The last two
 * tests call extract_roi_block and compare_roi directly on planes with one byte per pixel, while
 * the inspection itself takes RGB bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "domain/reference_inspection/build_ng_evidence_mask.hpp"
#include "domain/reference_inspection/compare_roi.hpp"
#include "domain/reference_inspection/extract_roi_block.hpp"
#include "domain/reference_inspection/run_reference_inspection.hpp"
#include "synthetic_planes.hpp"

namespace kestrum::domain {
namespace {

using testing::Bytes;
using Decision = model::ReferenceInspectionDecision;

// 160 × 120 pixels make 57,600 RGB bytes, the figure in the expected size messages. Several ROIs
// are placed against the right or bottom border, so a new size means new coordinates as well.
constexpr std::uint32_t kW = 160;
constexpr std::uint32_t kH = 120;

model::NamedRoi roi(std::string id, model::Roi rect) { return {id, "ROI " + id, rect, false}; }

// The first value is a percentage of differing pixels per ROI. The second is a grey difference
// that a pixel must exceed to count as differing.
model::ReferenceComparisonSettings comparison(double threshold, std::uint8_t pixel = 10, bool noise = false) {
  return {threshold, pixel, noise};
}

// The scores stay at valid values although alignment is off, because run_reference_inspection
// checks them in either case.
model::AlignmentSettings no_alignment() { return {false, std::nullopt, 50, 0.5, false, 0, 0.5}; }

// The id goes in unchanged, so tests can pass blank or padded ids. It has to equal an ROI id
// exactly: " a" does not find "a".
model::AlignmentSettings global_alignment(std::string id, bool local = false) {
  return {true, id, 30, 0.5, local, local ? 8u : 0u, 0.5};
}

// Writes one grey value to all three channels. The offset assumes a frame kW pixels wide: (12, 13)
// starts at byte (13 × 160 + 12) × 3 = 6276. There is no range check, so callers keep x below kW
// and y below kH.
void paint(Bytes& rgb, std::uint32_t x, std::uint32_t y, std::uint8_t v) {
  std::uint8_t* p = rgb.data() + (std::size_t{y} * kW + x) * 3;
  p[0] = p[1] = p[2] = v;
}

// Reads the first channel, which stands for the pixel because the frames used here are grey.
std::uint8_t grey_at(const Bytes& rgb, std::uint32_t x, std::uint32_t y) { return rgb[(std::size_t{y} * kW + x) * 3]; }

struct Frames {
  // Must stay declared before current, which is initialised from it; members are initialised in
  // declaration order.
  Bytes reference = testing::grey_to_rgb(testing::blob_texture(kW, kH, 42));
  Bytes current = reference;
};

TEST(ReferenceInspection, IdenticalFramesWithoutAlignmentAreAllOk) {
  Frames f;
  // ROI c ends exactly at x = 160 and y = 120, so touching the border is allowed.
  const std::vector<model::NamedRoi> rois{roi("a", {0, 0, 20, 20}), roi("b", {50, 40, 30, 10}), roi("c", {140, 100, 20, 20})};
  const auto result = run_reference_inspection(f.reference, f.current, kW, kH, rois, comparison(1.0), no_alignment());
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->decision, Decision::Ok);
  EXPECT_EQ(result->alignment_status, "disabled");
  EXPECT_FALSE(result->alignment_score.has_value());
  EXPECT_EQ(result->message, "All 3 ROI results are within the difference threshold.");
  EXPECT_EQ(result->roi_count, 3u);
  EXPECT_EQ(result->inspected_pixels, 400u + 300u + 400u);
  EXPECT_EQ(result->difference_percent, 0.0);
  EXPECT_EQ(result->frame_size, (model::Size{kW, kH}));
  // The inspection itself leaves both ids empty.
  EXPECT_TRUE(result->reference_id.empty());
  EXPECT_TRUE(result->evidence_context_id.empty());
  ASSERT_EQ(result->roi_results.size(), 3u);
  const auto& b = result->roi_results[1];
  EXPECT_EQ(b.roi_id, "b");
  EXPECT_EQ(b.roi_name, "ROI b");
  EXPECT_EQ(b.aligned_x, 50);
  EXPECT_EQ(b.aligned_y, 40);
  EXPECT_EQ(b.local_refinement_status, "disabled");
  EXPECT_EQ(b.total_pixels, 300u);
  EXPECT_EQ(b.decision, Decision::Ok);
  EXPECT_FALSE(b.failure_reason.has_value());
}

TEST(ReferenceInspection, OneDifferingPixelOfThirtyIsRoundedOnlyPerRoi) {
  Frames f;
  // Flipping the top bit moves the grey value by exactly 128, up or down, without leaving the byte
  // range. That is far above the pixel threshold of 10, whatever the texture holds at this place.
  paint(f.current, 12, 13, static_cast<std::uint8_t>(grey_at(f.reference, 12, 13) ^ 0x80));
  const auto result =
      run_reference_inspection(f.reference, f.current, kW, kH, {roi("r", {10, 10, 5, 6})}, comparison(5.0), no_alignment());
  ASSERT_TRUE(result);
  // One pixel of 30 is 3.3333… %. The ROI value is rounded to three decimals, while the frame
  // value below keeps full precision.
  EXPECT_EQ(result->roi_results[0].difference_percent, 3.333);
  EXPECT_EQ(result->roi_results[0].difference_pixels, 1u);
  EXPECT_EQ(result->difference_percent, 3.3333333333333335);
  EXPECT_EQ(result->decision, Decision::Ok);
}

TEST(ReferenceInspection, AShareEqualToTheThresholdIsOkAndOneMorePixelIsNg) {
  // Four pixels are 13.3 % of ROI r but only about 3.1 % of the 130 pixels in both ROIs. The frame
  // is still Ng, so its decision follows the ROI decisions and not the pooled share.
  for (int differing : {3, 4}) {
    Frames f;
    for (int i = 0; i < differing; ++i) paint(f.current, 20 + i, 20, static_cast<std::uint8_t>(grey_at(f.reference, 20 + i, 20) ^ 0x80));
    // 5 × 6 = 30 pixels; 3 differing pixels are exactly 10 %.
    const auto result = run_reference_inspection(f.reference, f.current, kW, kH,
                                                 {roi("r", {20, 20, 5, 6}), roi("s", {60, 60, 10, 10})},
                                                 comparison(10.0), no_alignment());
    ASSERT_TRUE(result);
    if (differing == 3) {
      EXPECT_EQ(result->roi_results[0].decision, Decision::Ok);
      EXPECT_EQ(result->decision, Decision::Ok);
    } else {
      EXPECT_EQ(result->roi_results[0].decision, Decision::Ng);
      EXPECT_EQ(result->decision, Decision::Ng);
      EXPECT_EQ(result->ng_count, 1u);
      EXPECT_EQ(result->message, "1 of 2 ROI results exceed the difference threshold.");
    }
  }
}

TEST(ReferenceInspection, PixelThresholdZeroActsAsOne) {
  Bytes reference(std::size_t{kW} * kH * 3, 100);
  Bytes current = reference;
  for (std::uint32_t y = 0; y < kH; ++y) {
    paint(current, 30, y, 101);  // difference 1: not counted
    paint(current, 31, y, 102);  // difference 2: counted
  }
  // The ROI covers columns 28 to 33 over 10 rows, so both painted columns lie inside it. Column 31
  // contributes its 10 pixels; column 30 would add 10 more if a threshold of 0 were taken
  // literally.
  const auto result = run_reference_inspection(reference, current, kW, kH, {roi("r", {28, 10, 6, 10})},
                                               comparison(50.0, 0), no_alignment());
  ASSERT_TRUE(result);
  // The result reports the threshold that was applied, not the 0 that was passed in.
  EXPECT_EQ(result->comparison.pixel_threshold, 1);
  EXPECT_EQ(result->roi_results[0].difference_pixels, 10u);
}

TEST(ReferenceInspection, RefusesBadArgumentsInOrder) {
  Frames f;
  const std::vector<model::NamedRoi> rois{roi("a", {0, 0, 20, 20})};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Starts from disabled alignment, so a refusal shows that the scores are checked even when they
  // would not be used.
  auto alignment_with = [](double minimum, double local) {
    model::AlignmentSettings a = no_alignment();
    a.minimum_score = minimum;
    a.minimum_local_match_score = local;
    return a;
  };
  struct Case {
    const char* name;
    Bytes reference, current;
    std::uint32_t w, h;
    std::vector<model::NamedRoi> rois;
    model::ReferenceComparisonSettings comparison;
    model::AlignmentSettings alignment;
    const char* code;
    const char* message;
    bool recoverable;
  };
  // Rows with several faults fix the order: the first has empty frames, zero sizes and no ROI, yet
  // the threshold is reported. In the overflowing row the pixel count still fits 64 bits, but
  // three bytes per pixel do not. The two bad frame sizes are the non-recoverable refusals. An id
  // of "  " counts as not selected, whereas " a" counts as selected but unknown.
  const Case cases[] = {
      {"threshold above 100 before frames", {}, {}, 0, 0, {}, comparison(100.5), no_alignment(),
       "inspection_threshold_invalid", "Difference threshold must be between 0% and 100%.", true},
      {"NaN threshold", f.reference, f.current, kW, kH, rois, comparison(nan), no_alignment(),
       "inspection_threshold_invalid", "Difference threshold must be between 0% and 100%.", true},
      {"NaN minimum score with alignment disabled", f.reference, f.current, kW, kH, rois, comparison(1),
       alignment_with(nan, 0.5), "alignment_score_invalid", "Alignment minimum score must be between 0 and 1.", true},
      {"local score above 1", f.reference, f.current, kW, kH, rois, comparison(1), alignment_with(0.5, 1.5),
       "alignment_score_invalid", "Local alignment minimum score must be between 0 and 1.", true},
      {"no ROI", f.reference, f.current, kW, kH, {}, comparison(1), no_alignment(), "inspection_roi_missing",
       "At least one ROI is required for reference inspection.", true},
      {"empty frame", {}, {}, 0, kH, rois, comparison(1), no_alignment(), "inspection_frame_invalid",
       "Frame dimensions exceed the supported memory range.", false},
      {"overflowing frame", {}, {}, 0xFFFFFFFFu, 0xFFFFFFFFu, rois, comparison(1), no_alignment(),
       "inspection_frame_invalid", "Frame dimensions exceed the supported memory range.", false},
      {"short reference", Bytes(10), f.current, kW, kH, rois, comparison(1), no_alignment(), "inspection_frame_invalid",
       "Expected 57600 RGB bytes for the reference frame, received 10.", true},
      {"short current", f.reference, Bytes(11), kW, kH, rois, comparison(1), no_alignment(), "inspection_frame_invalid",
       "Expected 57600 RGB bytes for the current frame, received 11.", true},
      {"ROI outside", f.reference, f.current, kW, kH, {roi("a", {0, 0, 20, 20}), roi("b", {150, 0, 20, 20})},
       comparison(1), no_alignment(), "roi_out_of_bounds", "ROI must stay inside the 160 × 120 frame.", true},
      {"blank alignment ROI id", f.reference, f.current, kW, kH, rois, comparison(1), global_alignment("  "),
       "alignment_roi_required", "Select an alignment ROI before enabling position alignment.", true},
      {"absent alignment ROI id", f.reference, f.current, kW, kH, rois, comparison(1),
       [] { auto a = global_alignment("a"); a.alignment_roi_id.reset(); return a; }(), "alignment_roi_required",
       "Select an alignment ROI before enabling position alignment.", true},
      {"unknown alignment ROI id", f.reference, f.current, kW, kH, rois, comparison(1), global_alignment(" a"),
       "alignment_roi_missing", "The selected alignment ROI is not present in the inspection ROI set.", true},
  };
  for (const Case& c : cases) {
    const auto result = run_reference_inspection(c.reference, c.current, c.w, c.h, c.rois, c.comparison, c.alignment);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code, c.code) << c.name;
    EXPECT_EQ(result.error().message, c.message) << c.name;
    EXPECT_EQ(result.error().recoverable, c.recoverable) << c.name;
  }
}

TEST(ReferenceInspection, GlobalAlignmentFollowsAMovedPart) {
  Frames f;
  // Takes the same arguments as the texture in Frames; the shifted copy matches the reference
  // because both calls yield the same plane.
  const Bytes grey = testing::blob_texture(kW, kH, 42);
  f.current = testing::grey_to_rgb(testing::shifted(grey, kW, kH, 6, -4));
  const std::vector<model::NamedRoi> rois{roi("align", {50, 40, 40, 30}), roi("b", {20, 60, 20, 20})};
  const auto result = run_reference_inspection(f.reference, f.current, kW, kH, rois, comparison(1.0),
                                               global_alignment("align", true));
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->alignment_status, "success");
  EXPECT_EQ(result->alignment_offset_x, 6);
  EXPECT_EQ(result->alignment_offset_y, -4);
  EXPECT_EQ(result->decision, Decision::Ok) << result->message;
  for (const auto& r : result->roi_results) {
    // Global alignment already finds the full shift, so local refinement succeeds with nothing
    // left to correct.
    EXPECT_EQ(r.local_refinement_status, "success") << r.roi_id;
    EXPECT_EQ(r.local_offset_x, 0);
    EXPECT_EQ(r.local_offset_y, 0);
    // The casts come before the arithmetic so that the sum is signed. ROI b at (20, 60) must end
    // up at (26, 56).
    EXPECT_EQ(r.aligned_x, static_cast<std::int32_t>(r.roi.x) + 6);
    EXPECT_EQ(r.aligned_y, static_cast<std::int32_t>(r.roi.y) - 4);
    EXPECT_EQ(r.difference_pixels, 0u);
  }
}

TEST(ReferenceInspection, AFlatRoiFallsBackToTheGlobalPosition) {
  Frames f;
  // The patch is painted alike in both frames, so nothing differs, and it lies clear of the
  // alignment ROI, which spans x 50 to 89 and y 40 to 69. The flat ROI sits inside the patch with
  // a margin around it.
  for (std::uint32_t y = 80; y < 100; ++y)
    for (std::uint32_t x = 100; x < 150; ++x) {
      paint(f.reference, x, y, 90);
      paint(f.current, x, y, 90);
    }
  const std::vector<model::NamedRoi> rois{roi("align", {50, 40, 40, 30}), roi("flat", {110, 85, 10, 10})};
  const auto result = run_reference_inspection(f.reference, f.current, kW, kH, rois, comparison(1.0),
                                               global_alignment("align", true));
  ASSERT_TRUE(result);
  const auto& flat = result->roi_results[1];
  EXPECT_EQ(flat.local_refinement_status, "failed");
  // A failure reason can accompany an Ok decision: the ROI is still compared at the globally
  // aligned position, and the text merely records the fallback.
  EXPECT_EQ(flat.failure_reason, "Local refinement failed; global alignment was used.");
  EXPECT_EQ(flat.local_match_score, 1.0);  // it matches everywhere: no margin over its rivals
  EXPECT_EQ(flat.aligned_x, 110);
  EXPECT_EQ(flat.decision, Decision::Ok);
}

TEST(ReferenceInspection, AFailedGlobalAlignmentFailsEveryRoiWithItsText) {
  Bytes stripes(std::size_t{kW} * kH);
  // Vertical stripes 3 pixels wide repeat every 6 pixels. The pattern therefore matches itself
  // after a sideways move of 6 or any vertical move, and even two identical frames give no unique
  // position.
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) stripes[y * kW + x] = (x / 3) % 2 ? 200 : 30;
  const Bytes rgb = testing::grey_to_rgb(stripes);
  const std::vector<model::NamedRoi> rois{roi("align", {60, 40, 30, 30}), roi("b", {5, 5, 10, 10})};
  const auto result = run_reference_inspection(rgb, rgb, kW, kH, rois, comparison(1.0), global_alignment("align"));
  // A failed alignment is a normal result with the decision Failed, not an error return.
  ASSERT_TRUE(result);
  const std::string text =
      "Alignment failed. The alignment ROI is not distinctive: it matches other positions in the search range almost "
      "as well. Place it on a unique, high-contrast feature.";
  EXPECT_EQ(result->decision, Decision::Failed);
  EXPECT_EQ(result->alignment_status, "failed");
  EXPECT_TRUE(result->alignment_score.has_value());
  EXPECT_EQ(result->message, text);
  EXPECT_EQ(result->failed_count, 2u);
  EXPECT_EQ(result->inspected_pixels, 0u);
  for (const auto& r : result->roi_results) {
    EXPECT_EQ(r.decision, Decision::Failed);
    EXPECT_EQ(r.local_refinement_status, "skipped");
    EXPECT_EQ(r.failure_reason, text);
    EXPECT_EQ(r.aligned_x, static_cast<std::int32_t>(r.roi.x));
    // Every ROI keeps its size and its original position although nothing was compared, which is
    // why inspected_pixels is 0 above.
    EXPECT_EQ(r.total_pixels, std::uint64_t{r.roi.width} * r.roi.height);
    EXPECT_FALSE(r.out_of_bounds);
  }
}

TEST(ReferenceInspection, ARoiMovedPastTheBorderFailsAndFailedOutranksNg) {
  const Bytes grey = testing::blob_texture(kW, kH, 42);
  const Bytes reference = testing::grey_to_rgb(grey);
  for (bool other_ng : {false, true}) {
    // A shift of 3 moves the edge ROI to columns 143 to 162, past the last column 159.
    Bytes current = testing::grey_to_rgb(testing::shifted(grey, kW, kH, 3, 0));
    if (other_ng) {
      // Coordinates here are those of the shifted frame: the other ROI now starts at (23, 10). The
      // block changes 100 of its 400 pixels, 25 % against a limit of 1 %.
      for (std::uint32_t y = 13; y < 23; ++y)
        for (std::uint32_t x = 23; x < 33; ++x) paint(current, x, y, static_cast<std::uint8_t>(grey_at(current, x, y) ^ 0x80));
    }
    const std::vector<model::NamedRoi> rois{roi("align", {50, 40, 40, 30}), roi("edge", {140, 50, 20, 20}),
                                            roi("other", {20, 10, 20, 20})};
    auto alignment = global_alignment("align");
    const auto result = run_reference_inspection(reference, current, kW, kH, rois, comparison(1.0), alignment);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->alignment_offset_x, 3);
    const auto& edge = result->roi_results[1];
    EXPECT_EQ(edge.decision, Decision::Failed);
    EXPECT_TRUE(edge.out_of_bounds);
    EXPECT_EQ(edge.failure_reason, "Aligned ROI is out of image bounds.");
    EXPECT_EQ(edge.aligned_x, 143);
    EXPECT_EQ(edge.total_pixels, 400u);
    EXPECT_EQ(result->roi_results[2].decision, other_ng ? Decision::Ng : Decision::Ok);
    EXPECT_EQ(result->decision, Decision::Failed);
    // The text counts failures even when another ROI is Ng.
    EXPECT_EQ(result->message, "1 of 3 ROI results failed.");
    // The alignment ROI and the other ROI are counted; the 400 pixels of the edge ROI are left out
    // because it was not compared.
    EXPECT_EQ(result->inspected_pixels, 1200u + 400u);
  }
}

TEST(NgEvidenceMask, MarksTheDifferingPixelsOfNgRoisOnly) {
  Frames f;
  // One changed pixel per ROI gives two decisions at a limit of 1 %: 1 of 30 is 3.3 % and Ng, 1 of
  // 400 is 0.25 % and Ok. The pixel at (72, 73) differs but must stay unmarked in the mask.
  paint(f.current, 12, 13, static_cast<std::uint8_t>(grey_at(f.reference, 12, 13) ^ 0x80));
  paint(f.current, 72, 73, static_cast<std::uint8_t>(grey_at(f.reference, 72, 73) ^ 0x80));
  const std::vector<model::NamedRoi> rois{roi("ng", {10, 10, 5, 6}), roi("ok", {70, 70, 20, 20})};
  const auto result = run_reference_inspection(f.reference, f.current, kW, kH, rois, comparison(1.0), no_alignment());
  ASSERT_TRUE(result);
  ASSERT_EQ(result->roi_results[0].decision, Decision::Ng);
  ASSERT_EQ(result->roi_results[1].decision, Decision::Ok);
  const auto mask = build_ng_evidence_mask(f.reference, f.current, *result);
  ASSERT_TRUE(mask);
  ASSERT_EQ(mask->size(), std::size_t{kW} * kH);
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x)
      ASSERT_EQ((*mask)[y * kW + x], (x == 12 && y == 13) ? 255 : 0) << x << "," << y;

  auto moved = *result;
  // 156 + 5 = 161 exceeds the width of 160. The mask builder checks the positions in the result it
  // is given before it uses them.
  moved.roi_results[0].aligned_x = 156;
  const auto refused = build_ng_evidence_mask(f.reference, f.current, moved);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "inspection_mask_bounds_invalid");
  EXPECT_EQ(refused.error().message, "NG evidence coordinates are outside the frame.");

  auto all_ok = *result;
  all_ok.roi_results[0].decision = Decision::Ok;
  // Without an Ng ROI the mask is still full size and filled with zeros; this is not an error.
  EXPECT_EQ(build_ng_evidence_mask(f.reference, f.current, all_ok), Bytes(std::size_t{kW} * kH, 0));

  auto bad_threshold = *result;
  bad_threshold.comparison.difference_threshold_percent = -1;
  EXPECT_EQ(build_ng_evidence_mask(f.reference, f.current, bad_threshold).error().code, "inspection_threshold_invalid");
  EXPECT_EQ(build_ng_evidence_mask(Bytes(3), f.current, *result).error().message,
            "Expected 57600 RGB bytes for the reference frame, received 3.");
}

TEST(ExtractRoiBlock, GuardsItsArithmetic) {
  const Bytes plane(100, 7);
  struct Case {
    std::int64_t x, y;
    std::uint32_t width, bw, bh;
    const char* message;
  };
  // The plane holds 100 bytes, and a row starts at y × width + x. In the second row that is 95,
  // and 6 more bytes end at 101. With the largest signed y, a width of 10 overflows the offset
  // itself. A width of 2 gives 2^64 - 2, which still fits an unsigned 64-bit value, so the failure
  // moves to adding the 5 bytes of the row.
  const Case cases[] = {
      {0, 0, 10, 10, 10, nullptr},
      {5, 9, 10, 6, 1, "ROI pixels are outside the image."},
      {-1, 0, 10, 5, 5, "Invalid ROI pixel offset."},
      {0, std::numeric_limits<std::int64_t>::max(), 10, 5, 5, "Invalid ROI pixel offset."},
      {0, std::numeric_limits<std::int64_t>::max(), 2, 5, 1, "Invalid ROI pixel range."},
      // Rows are checked from the top: row 0 fails on its range before a later row's offset
      // overflows.
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 1, 5, 5,
       "Invalid ROI pixel range."},
  };
  for (const Case& c : cases) {
    const auto block = extract_roi_block(plane, c.width, c.x, c.y, c.bw, c.bh);
    if (c.message == nullptr) {
      EXPECT_TRUE(block);
      continue;
    }
    ASSERT_FALSE(block);
    EXPECT_EQ(block.error().code, "inspection_frame_invalid");
    EXPECT_EQ(block.error().message, c.message);
    EXPECT_FALSE(block.error().recoverable);
  }
}

TEST(CompareRoi, SmoothsEachBlockOnItsOwnWhenNoiseReductionIsOn) {
  // A single bright pixel: without smoothing one pixel differs; smoothing spreads it under the threshold.
  Bytes reference(std::size_t{kW} * kH, 100);
  Bytes current = reference;
  current[std::size_t{20} * kW + 20] = 130;
  const model::Roi r{18, 18, 5, 5};
  // The ROI spans 18 to 22 in both directions, with the bright pixel at its centre. Both calls
  // compare at the unshifted position, so the smoothing flag is the one difference between them.
  const auto raw = compare_roi(reference, current, kW, r, 18, 18, comparison(1, 10, false));
  const auto smooth = compare_roi(reference, current, kW, r, 18, 18, comparison(1, 10, true));
  ASSERT_TRUE(raw && smooth);
  EXPECT_EQ(std::count(raw->begin(), raw->end(), 255), 1);
  EXPECT_EQ(std::count(smooth->begin(), smooth->end(), 255), 0);  // (4 × 30 + 8) >> 4 = 8 ≤ 10
}

}  // namespace
}  // namespace kestrum::domain
