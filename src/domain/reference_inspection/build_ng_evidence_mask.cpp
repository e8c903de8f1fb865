// "ok" and "failed" ROIs leave no marks; a ROI moved out of the frame was never compared.
#include "domain/reference_inspection/build_ng_evidence_mask.hpp"

#include "domain/image/rgb_to_grey.hpp"
#include "domain/reference_inspection/compare_roi.hpp"
#include "domain/reference_inspection/run_reference_inspection.hpp"
#include "domain/roi/validate_roi.hpp"

namespace kestrum::domain {

// Rebuilds the pixel differences behind an inspection's Ng decisions from the two RGB frames and
// the stored result. Frames and threshold are checked first, both frames become luma planes, and
// compare_roi then yields one block for each Ng ROI, which is merged into a single frame-sized
// mask. The first failed check or comparison ends the call with its error, so a partly filled mask
// is never returned.
std::expected<std::vector<std::uint8_t>, model::CommandError> build_ng_evidence_mask(
    std::span<const std::uint8_t> reference_rgb, std::span<const std::uint8_t> current_rgb,
    const model::ReferenceInspectionResult& result) {
  const std::uint32_t width = result.frame_size.width;
  const std::uint32_t height = result.frame_size.height;
  if (auto ok = check_inspection_frames(reference_rgb, current_rgb, width, height); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = check_difference_threshold(result.comparison.difference_threshold_percent); !ok) {
    return std::unexpected(ok.error());
  }
  const std::vector<std::uint8_t> reference = rgb_to_luma(reference_rgb);
  const std::vector<std::uint8_t> current = rgb_to_luma(current_rgb);
  const std::size_t w = width;
  std::vector<std::uint8_t> mask(w * height, 0);
  for (const model::ReferenceRoiInspectionResult& roi_result : result.roi_results) {
    if (roi_result.decision != model::ReferenceInspectionDecision::Ng || roi_result.out_of_bounds) {
      continue;
    }
    const model::Roi& roi = roi_result.roi;
    if (auto ok = validate_roi(roi, width, height); !ok) {
      return std::unexpected(ok.error());
    }
    const std::int64_t x = roi_result.aligned_x;
    const std::int64_t y = roi_result.aligned_y;
    // The sums are formed in 64 bits, so a large width cannot wrap past the check. In a frame 640
    // wide, a ROI 40 wide fits at x = 600 and is refused at 601.
    if (x < 0 || y < 0 || x + roi.width > std::int64_t{width} || y + roi.height > std::int64_t{height}) {
      return std::unexpected(model::CommandError::make_recoverable("inspection_mask_bounds_invalid",
                                                                   "NG evidence coordinates are outside the frame."));
    }
    const auto roi_mask = compare_roi(reference, current, width, roi, x, y, result.comparison);
    if (!roi_mask) {
      return std::unexpected(roi_mask.error());
    }
    for (std::uint32_t r = 0; r < roi.height; ++r) {
      const std::uint8_t* from = roi_mask->data() + std::size_t{r} * roi.width;
      // Marks go to the aligned position, so the mask lines up with the current frame rather than
      // the reference.
      std::uint8_t* to = mask.data() + (static_cast<std::size_t>(y) + r) * w + static_cast<std::size_t>(x);
      for (std::uint32_t c = 0; c < roi.width; ++c) {
        // Copying only set pixels keeps the marks of an earlier ROI where a later one overlaps it
        // with zeros.
        if (from[c] != 0) {
          to[c] = from[c];
        }
      }
    }
  }
  return mask;
}

}  // namespace kestrum::domain
