// The frame size counts as changed only when a previous size is known and differs; ROIs are
// never rescaled, because a ROI drawn for one size means nothing at another.
#include "domain/roi/revalidate_rois_for_frame_size.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "domain/roi/validate_roi.hpp"

namespace kestrum::domain {
namespace {

// Fits a set of ROIs to a frame size. A real size change clears the whole set and returns early;
// otherwise each ROI is cut to the frame and either kept or, if too little is left, removed, with
// the ids of cut and removed ones collected for the message. The request is taken by value so that
// ids and ROIs can be moved out of it.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  std::uint32_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint32_t>::max() : sum;
}

std::uint32_t saturating_count(std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

model::RoiFrameSizeUpdateResult revalidate_rois_for_frame_size(model::RoiFrameSizeUpdateRequest request) {
  model::RoiFrameSizeUpdateResult result;
  result.previous_frame_size = request.previous_frame_size;
  result.new_frame_size = request.new_frame_size;
  const std::uint32_t frame_width = request.new_frame_size.width;
  const std::uint32_t frame_height = request.new_frame_size.height;
  result.frame_size_changed = request.previous_frame_size.has_value() && *request.previous_frame_size != request.new_frame_size;

  // An empty set goes on to the ordinary path, with frame_size_changed still true in the result.
  if (result.frame_size_changed && !request.rois.empty()) {
    result.removed_roi_ids.reserve(request.rois.size());
    for (model::NamedRoi& roi : request.rois) {
      result.removed_roi_ids.push_back(std::move(roi.id));
    }
    result.cleared_roi_count = saturating_count(request.rois.size());
    result.message = "Frame size changed to " + std::to_string(frame_width) + " × " + std::to_string(frame_height) +
                     "; " + std::to_string(result.cleared_roi_count) + " ROI(s) were cleared for safety.";
    return result;
  }

  for (model::NamedRoi& roi : request.rois) {
    const model::Roi& r = roi.rect;
    const std::uint32_t x0 = std::min(r.x, frame_width);
    // Without saturation, x = 4294967290 and width 10 would wrap to a right edge of 4; saturated,
    // the edge is simply cut to the frame.
    const std::uint32_t x1 = std::min(saturating_add(r.x, r.width), frame_width);
    const std::uint32_t y0 = std::min(r.y, frame_height);
    const std::uint32_t y1 = std::min(saturating_add(r.y, r.height), frame_height);
    // In a frame 640 wide, x = 600 with width 100 keeps 40 pixels, while x = 700 puts both edges
    // at 640 and keeps none.
    const std::uint32_t clipped_width = x1 > x0 ? x1 - x0 : 0;
    const std::uint32_t clipped_height = y1 > y0 ? y1 - y0 : 0;
    if (clipped_width < kMinimumRoiSide || clipped_height < kMinimumRoiSide) {
      result.removed_roi_ids.push_back(std::move(roi.id));
      continue;
    }
    // r refers to roi.rect itself, so this comparison must come before the rectangle is
    // overwritten below.
    const bool clamped = r.x > frame_width || r.y > frame_height || clipped_width != r.width ||
                         clipped_height != r.height;
    if (clamped) {
      // Copied, not moved, because the ROI keeps its id when it goes into the result.
      result.clamped_roi_ids.push_back(roi.id);
    }
    roi.rect = model::Roi{x0, y0, clipped_width, clipped_height};
    result.rois.push_back(std::move(roi));
  }
  if (!result.clamped_roi_ids.empty() || !result.removed_roi_ids.empty()) {
    result.message = std::to_string(result.clamped_roi_ids.size()) + " ROI(s) clamped and " +
                     std::to_string(result.removed_roi_ids.size()) +
                     " invalid ROI(s) removed for the current frame size.";
  } else {
    result.message = "ROI coordinates remain valid for the current frame size.";
  }
  return result;
}

}  // namespace kestrum::domain
