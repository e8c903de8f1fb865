// The two interfaces through which the rest of the system sees cameras: a backend that lists
// devices and modes and opens one exact mode, and the stream of one open camera. Streams are
// used by one thread only (the capture thread); a released stream releases its device.
//
// Usage: auto backend = make_camera_backend(); // camera_backend/backend_factory.hpp
//        auto stream = backend->open(request);  // std::expected<std::unique_ptr<CameraStream>, model::CommandError>
//        auto frame = (*stream)->capture_frame(); // JPEG + RGB as shared immutable buffers
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

#include "model/command_error.hpp"
#include "model/camera.hpp"

namespace kestrum::camera_backend {

// Shared, immutable bytes: frames are handed between threads without copying pixels.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The vector itself is not const, only every view of it, so that its last holder may take it
// back (take_bytes).
inline SharedBytes share_bytes(std::vector<std::uint8_t> bytes) {
  return std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
}

// The bytes as a vector of one's own: the shared one itself when `bytes` was its only holder
// (nobody else can see it change, and no other thread can take a new hold of it), else a copy.
// Only for bytes made by share_bytes or share_frame_buffer (frame_buffers.hpp), as a camera
// backend's frames are: a vector made const cannot be taken.
inline std::vector<std::uint8_t> take_bytes(SharedBytes bytes) {
  if (!bytes) return {};
  if (bytes.use_count() == 1) return std::move(*std::const_pointer_cast<std::vector<std::uint8_t>>(bytes));
  return *bytes;
}

// What `CameraStream::capture_frame` answers when no frame arrived within its own short wait:
// no failed read. The capture thread serves its requests, looks at its stop flag and asks
// again, so a camera that is slow to deliver is waited for by the service's bounds alone.
inline constexpr const char* kFrameNotReadyCode = "camera_frame_not_ready";

inline model::CommandError frame_not_ready() {
  return model::CommandError{kFrameNotReadyCode, "No camera frame arrived yet."};
}
inline bool is_frame_not_ready(const model::CommandError& error) { return error.code == kFrameNotReadyCode; }

struct CapturedFrame {
  SharedBytes jpeg;
  SharedBytes rgb;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class CameraStream {
 public:
  virtual ~CameraStream() = default;
  virtual model::CameraDescriptor descriptor() const = 0;
  virtual model::CameraFormat format() const = 0;
  virtual std::expected<CapturedFrame, model::CommandError> capture_frame() = 0;
  virtual std::expected<std::vector<model::CameraControlDescriptor>, model::CommandError> read_controls() = 0;
  virtual std::expected<model::CameraControlDescriptor, model::CommandError> update_control(
      const model::CameraControlUpdate& update) = 0;
  virtual std::expected<void, model::CommandError> stop() = 0;
};

class CameraBackend {
 public:
  virtual ~CameraBackend() = default;
  virtual bool has_access() = 0;
  virtual std::expected<void, model::CommandError> request_access(std::function<void(bool)> completion) = 0;
  virtual std::expected<std::vector<model::CameraDescriptor>, model::CommandError> list_devices() = 0;
  virtual std::expected<std::vector<model::CameraFormat>, model::CommandError> list_formats(
      const std::string& camera_id) = 0;
  virtual std::expected<std::unique_ptr<CameraStream>, model::CommandError> open(
      const model::CameraRequest& request) = 0;
};

}  // namespace kestrum::camera_backend
