// The per-pixel difference of one ROI: the reference block at the ROI's own position against the
// current block at the aligned position, each smoothed on its own when noise reduction is on.
// The mask is 255 where |reference − current| exceeds the pixel threshold (0 counts as 1).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "model/command_error.hpp"
#include "model/geometry.hpp"
#include "model/inspection.hpp"

namespace kestrum::domain {

std::expected<std::vector<std::uint8_t>, model::CommandError> compare_roi(
    std::span<const std::uint8_t> reference, std::span<const std::uint8_t> current, std::uint32_t width,
    const model::Roi& roi, std::int64_t aligned_x, std::int64_t aligned_y,
    const model::ReferenceComparisonSettings& comparison);

// The threshold as applied: a pixel threshold of 0 would count every sensor flicker, so it is 1.
inline std::uint8_t effective_pixel_threshold(std::uint8_t threshold) { return threshold == 0 ? 1 : threshold; }

}  // namespace kestrum::domain
