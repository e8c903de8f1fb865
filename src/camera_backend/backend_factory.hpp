// Chooses the camera backend of the process: V4L2, or with KESTRUM_CAMERA_BACKEND set to
// "fake:<folder>" the folder camera. Any other value is refused, so a typo never silently
// falls back to real hardware.
//
// Usage (start-up): auto backend = make_camera_backend();
//                   if (!backend) stop start-up with backend.error().message;
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "camera_backend/backend_setup_error.hpp"
#include "camera_backend/camera_backend.hpp"
#include "platform/clock.hpp"

namespace kestrum::camera_backend {

inline constexpr const char* kCameraBackendVariable = "KESTRUM_CAMERA_BACKEND";

// The folder camera paces its frames on `clock`, which must outlive the backend.
std::expected<std::shared_ptr<CameraBackend>, BackendSetupError> make_camera_backend(
    const platform::Clock& clock = platform::system_clock());
std::expected<std::shared_ptr<CameraBackend>, BackendSetupError> make_camera_backend_from(
    std::optional<std::string_view> setting, const platform::Clock& clock = platform::system_clock());

}  // namespace kestrum::camera_backend
