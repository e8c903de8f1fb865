// The camera backend over Video4Linux2: capture-and-streaming /dev/video nodes (metadata
// nodes skipped), "index:N" meaning /dev/videoN, modes from the driver's enumeration, exact
// opening with mmap streaming, poll before each dequeue, and the driver's own controls.
// Text ids ("string:...") are refused: no path from a command argument is ever opened.
#pragma once

#include <filesystem>
#include <memory>

#include "camera_backend/camera_backend.hpp"

namespace kestrum::camera_backend {

class V4l2Backend final : public CameraBackend {
 public:
  explicit V4l2Backend(std::filesystem::path device_root = "/dev");
  bool has_access() override { return true; }
  std::expected<void, model::CommandError> request_access(std::function<void(bool)> completion) override;
  std::expected<std::vector<model::CameraDescriptor>, model::CommandError> list_devices() override;
  std::expected<std::vector<model::CameraFormat>, model::CommandError> list_formats(
      const std::string& camera_id) override;
  std::expected<std::unique_ptr<CameraStream>, model::CommandError> open(const model::CameraRequest& request) override;

 private:
  std::filesystem::path device_root_;
};

}  // namespace kestrum::camera_backend
