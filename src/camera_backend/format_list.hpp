// The source format texts a camera mode can carry, and the order in which modes are listed:
// more pixels first, then a higher rate, then the format text; exact repeats removed.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "model/camera.hpp"

namespace kestrum::camera_backend {

inline constexpr std::array<std::string_view, 6> kSourceFormatTexts = {"MJPEG", "YUYV", "NV12",
                                                                       "GRAY", "RAWRGB", "RAWBGR"};

enum class SourceFormat { mjpeg, yuyv, nv12, gray, rawrgb, rawbgr };

std::string_view source_format_text(SourceFormat format);
// Exact, case-sensitive match of one of the six texts.
std::optional<SourceFormat> source_format_from_text(std::string_view text);

std::vector<model::CameraFormat> sort_camera_formats(std::vector<model::CameraFormat> formats);

}  // namespace kestrum::camera_backend
