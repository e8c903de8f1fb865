// Brings a ROI set in line with a new frame size: a real change of size clears every ROI; without
// one, ROIs are clipped to the frame and those left smaller than 5 × 5 are removed. Never fails;
// the surviving ROIs move from the request into the result.
#pragma once

#include "model/inspection.hpp"

namespace kestrum::domain {

model::RoiFrameSizeUpdateResult revalidate_rois_for_frame_size(model::RoiFrameSizeUpdateRequest request);

}  // namespace kestrum::domain
