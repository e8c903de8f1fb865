// Copies a block of a grey plane row by row, with every offset checked: an offset that
// overflows, a row range that overflows, or a row past the plane's end is refused
// ("inspection_frame_invalid", not recoverable). Negative positions are refused as offsets.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "model/command_error.hpp"

namespace kestrum::domain {

std::expected<std::vector<std::uint8_t>, model::CommandError> extract_roi_block(std::span<const std::uint8_t> plane,
                                                                                std::uint32_t width, std::int64_t x,
                                                                                std::int64_t y,
                                                                                std::uint32_t block_width,
                                                                                std::uint32_t block_height);

}  // namespace kestrum::domain
