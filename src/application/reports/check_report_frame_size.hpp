// The frame checks of the report writers: a frame is width × height × 3 RGB bytes. Refuses a
// size whose byte count does not fit in 64 bits ("report_frame_too_large", not recoverable) and
// any other byte count ("report_frame_invalid", naming the expected and received counts).
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "domain/drawing/report_image.hpp"
#include "model/command_error.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> check_report_frame_size(std::uint64_t byte_count, std::uint32_t width,
                                                                 std::uint32_t height);

// A checked copy of the frame, for drawing on.
std::expected<domain::ReportImage, model::CommandError> rgb_frame_to_report_image(std::span<const std::uint8_t> rgb,
                                                                                  std::uint32_t width,
                                                                                  std::uint32_t height);

}  // namespace kestrum::application
