// A report image (an RGB frame) as a baseline JPEG at the evidence quality (88), in memory. Refuses an
// image of width or height 0, or whose buffer does not hold its pixels, with
// "report_image_encode_failed" and the codec's text (recoverable).
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "model/command_error.hpp"
#include "model/frame.hpp"

namespace kestrum::camera_backend {

inline constexpr int kEvidenceJpegQuality = 88;

std::expected<std::vector<std::uint8_t>, model::CommandError> encode_report_jpeg(const model::RgbFrame& image);

}  // namespace kestrum::camera_backend
