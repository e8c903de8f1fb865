// The width and height a JPEG stream declares, read from its header alone: no pixel is
// decoded and nothing is allocated for the image, so a forged header that claims a huge
// picture costs nothing. Refuses empty, truncated and non-JPEG data with the codec's text.
//
// Usage: auto size = read_jpeg_size(bytes);   // {width, height} or the codec's message
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "camera_backend/jpeg/jpeg_codec.hpp"

namespace kestrum::camera_backend {

std::expected<JpegSize, CodecError> read_jpeg_size(std::span<const std::uint8_t> jpeg);

}  // namespace kestrum::camera_backend
