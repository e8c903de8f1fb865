// Checks that a ROI is at least 5 × 5 pixels and lies inside a frame of the given size (a ROI
// ending exactly at the frame edge is inside). The size test comes first; failures are
// recoverable "roi_too_small" / "roi_out_of_bounds".
#pragma once

#include <cstdint>
#include <expected>

#include "model/command_error.hpp"
#include "model/geometry.hpp"

namespace kestrum::domain {

inline constexpr std::uint32_t kMinimumRoiSide = 5;

std::expected<void, model::CommandError> validate_roi(const model::Roi& roi, std::uint32_t frame_width,
                                                      std::uint32_t frame_height);

}  // namespace kestrum::domain
