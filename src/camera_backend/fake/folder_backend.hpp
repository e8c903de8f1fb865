// One fake camera whose frames are the images of a folder (binary PPM "P6" with 8-bit
// samples, or JPEG), in name order, looping, at 30 fps, offered as MJPEG and YUYV at the
// images' size. Refuses an empty folder, an unreadable image and images of differing sizes.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "camera_backend/backend_setup_error.hpp"
#include "camera_backend/camera_backend.hpp"
#include "camera_backend/codec_error.hpp"
#include "model/frame.hpp"
#include "platform/clock.hpp"

namespace kestrum::camera_backend {

inline constexpr std::uint32_t kFolderCameraFps = 30;

// The clock paces the frames; it must outlive the backend and its streams.
std::expected<std::shared_ptr<CameraBackend>, BackendSetupError> make_folder_backend(
    const std::filesystem::path& folder, const platform::Clock& clock = platform::system_clock());

// A binary PPM (P6, maxval 255) to RGB.
std::expected<model::RgbFrame, CodecError> decode_ppm(std::span<const std::uint8_t> bytes);

}  // namespace kestrum::camera_backend
