// Copies a ROI of a grey plane into its own plane (origin at the ROI's top-left pixel) and, when
// asked and the ROI is at least 2 × 2, smooths the copy with the 3 × 3 binomial, so smoothing
// sees only the ROI's own pixels. The ROI must lie inside the plane (callers check it first).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/geometry.hpp"

namespace kestrum::domain {

std::vector<std::uint8_t> extract_roi_plane(std::span<const std::uint8_t> plane, std::uint32_t plane_width,
                                            const model::Roi& roi, bool smooth);

}  // namespace kestrum::domain
