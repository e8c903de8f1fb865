// Turns one raw camera buffer into a captured frame: RGB by the buffer's source format and
// the preview JPEG (the camera's own bytes for MJPEG, else an encoding at quality 85).
// Refuses buffers whose byte count or decoded size does not match the frame's size.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "camera_backend/camera_backend.hpp"
#include "camera_backend/format_list.hpp"

namespace kestrum::camera_backend {

inline constexpr int kPreviewJpegQuality = 85;
inline constexpr std::size_t kPreviewJpegInitialCapacity = 128000;

struct RawFrame {
  std::span<const std::uint8_t> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  SourceFormat format = SourceFormat::mjpeg;
  // Bytes from one row to the next as the driver lays them out; 0 when rows are packed.
  std::uint32_t bytes_per_line = 0;
};

// `owned_jpeg`, when given, holds the same bytes as an MJPEG buffer and is shared as the
// preview JPEG instead of a copy.
std::expected<CapturedFrame, model::CommandError> convert_captured_frame(const RawFrame& raw,
                                                                         SharedBytes owned_jpeg = nullptr);

}  // namespace kestrum::camera_backend
