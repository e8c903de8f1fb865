// Conversions of camera pixel formats to tightly packed 8-bit RGB: YUYV and NV12 with the
// integer BT.601 rule, GREY, RGB24 and BGR24; and the removal of driver row padding. Each
// refuses a byte count its layout cannot hold, with a reason text.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "camera_backend/codec_error.hpp"
namespace kestrum::camera_backend {

// Keeps the first `row_bytes` of every `stride` bytes (a last, shorter row as far as it goes).
std::vector<std::uint8_t> remove_row_padding(std::span<const std::uint8_t> bytes, std::size_t row_bytes,
                                             std::size_t stride);

// Each answers the RGB bytes appended to nothing: `out` is resized to the pixel count × 3.
std::expected<void, CodecError> yuyv_to_rgb(std::span<const std::uint8_t> yuyv, std::vector<std::uint8_t>& out);
std::expected<void, CodecError> nv12_to_rgb(std::span<const std::uint8_t> nv12, std::uint32_t width,
                                            std::uint32_t height, std::vector<std::uint8_t>& out);
void gray_to_rgb(std::span<const std::uint8_t> gray, std::vector<std::uint8_t>& out);
std::expected<void, CodecError> bgr_to_rgb(std::span<const std::uint8_t> bgr, std::vector<std::uint8_t>& out);

// One pixel of the integer BT.601 video-range conversion.
struct Rgb8 {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};
Rgb8 yuv_to_rgb(int y, int u, int v);

}  // namespace kestrum::camera_backend
