// The rectangle of a Search ROI that searches inside itself: a recipe without a capture frame
// size cannot place it ("recipe_frame_size_required"); otherwise the ROI rules against the
// frame ("roi_too_small", "roi_out_of_bounds").
#pragma once

#include <cstdint>
#include <expected>

#include "model/command_error.hpp"
#include "model/geometry.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> validate_search_roi_rect(const model::Roi& rect, std::uint32_t frame_width,
                                                                  std::uint32_t frame_height);

// "recipe_frame_size_required", "ROI definitions require a capture frame size.": also the
// inspection ROIs' rule.
model::CommandError recipe_frame_size_required_error();

}  // namespace kestrum::domain
