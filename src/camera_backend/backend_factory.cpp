// Backend selection from the environment.
#include "camera_backend/backend_factory.hpp"

#include <cstdlib>

#include "camera_backend/fake/folder_backend.hpp"
#include "camera_backend/v4l2/v4l2_backend.hpp"

namespace kestrum::camera_backend {

std::expected<std::shared_ptr<CameraBackend>, BackendSetupError> make_camera_backend_from(
    std::optional<std::string_view> setting, const platform::Clock& clock) {
  // Unset, empty and "v4l2" mean the same; the clock plays no part on this path.
  if (!setting || setting->empty() || *setting == "v4l2") {
    return std::shared_ptr<CameraBackend>(std::make_shared<V4l2Backend>());
  }
  constexpr std::string_view kFake = "fake:";
  // A bare "fake:" names no folder, so the size test lets it fall through to the refusal below.
  if (setting->starts_with(kFake) && setting->size() > kFake.size()) {
    return make_folder_backend(std::string(setting->substr(kFake.size())), clock);
  }
  return std::unexpected(BackendSetupError{std::string(kCameraBackendVariable) +
                                           " must be \"fake:<folder>\" or \"v4l2\", not \"" + std::string(*setting) +
                                           "\"."});
}

std::expected<std::shared_ptr<CameraBackend>, BackendSetupError> make_camera_backend(const platform::Clock& clock) {
  const char* value = std::getenv(kCameraBackendVariable);
  // The null test must come first, since a string_view cannot be built from a null pointer. The
  // view borrows the environment's own text, and the folder name is copied into a string before it
  // is handed on.
  return make_camera_backend_from(value ? std::optional<std::string_view>(value) : std::nullopt, clock);
}

}  // namespace kestrum::camera_backend
