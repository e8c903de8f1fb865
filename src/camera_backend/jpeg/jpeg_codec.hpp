// JPEG decoding to tightly packed 8-bit RGB and encoding of 8-bit RGB, over the libjpeg
// interface of libjpeg-turbo. Refuses truncated or corrupt data and wrong buffer sizes with
// the codec's own description; never aborts the process.
//
// Usage: auto image = decode_jpeg_rgb(bytes);                 // {width, height, rgb}
//        auto jpeg = encode_jpeg_rgb(rgb, w, h, 85, 128000);  // bytes, first sized 128000
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "camera_backend/codec_error.hpp"
#include "model/frame.hpp"

namespace kestrum::camera_backend {

// Decodes any baseline or progressive JPEG (grey, YCbCr, CMYK are converted) to RGB.
std::expected<model::RgbFrame, CodecError> decode_jpeg_rgb(std::span<const std::uint8_t> jpeg);

// Decodes into `out`, reusing its storage; answers width and height.
struct JpegSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::expected<JpegSize, CodecError> decode_jpeg_rgb_into(std::span<const std::uint8_t> jpeg,
                                                         std::vector<std::uint8_t>& out);

// Encodes width × height RGB pixels (exactly width × height × 3 bytes) at `quality` (1..100).
std::expected<std::vector<std::uint8_t>, CodecError> encode_jpeg_rgb(std::span<const std::uint8_t> rgb,
                                                                     std::uint32_t width, std::uint32_t height,
                                                                     int quality, std::size_t initial_capacity);

}  // namespace kestrum::camera_backend
