// The NG evidence mask of a finished inspection: a frame-sized mask (255 at differing pixels of
// the ROIs judged "ng", 0 elsewhere) that report annotation paints over the evidence image.
// Repeats the per-ROI difference on unsmoothed luma planes; refuses frames that do not match
// the result, an invalid threshold, and ROI positions outside the frame.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "model/command_error.hpp"
#include "model/inspection.hpp"

namespace kestrum::domain {

std::expected<std::vector<std::uint8_t>, model::CommandError> build_ng_evidence_mask(
    std::span<const std::uint8_t> reference_rgb, std::span<const std::uint8_t> current_rgb,
    const model::ReferenceInspectionResult& result);

}  // namespace kestrum::domain
