// Chooses the camera backend of the process: V4L2, or with KESTRUM_CAMERA_BACKEND set to
// "fake:<folder>" the folder camera. Any other value is refused, so a typo never silently
// falls back to real hardware.
//
// Usage (start-up): auto backend = make_camera_backend();
//                   if (!backend) stop start-up with backend.error();
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "camera_backend/camera_backend.hpp"

namespace kestrum::camera_backend {

inline constexpr const char* kCameraBackendVariable = "KESTRUM_CAMERA_BACKEND";

std::expected<std::shared_ptr<CameraBackend>, std::string> make_camera_backend();
std::expected<std::shared_ptr<CameraBackend>, std::string> make_camera_backend_from(
    std::optional<std::string_view> setting);

}  // namespace kestrum::camera_backend
