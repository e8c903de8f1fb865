// The error pair of the camera backend, the camera service and the capture thread: a fixed
// lower-snake-case code and the English message the user reads. Commands answer it as a
// recoverable CommandError with the same code and message.
#pragma once

#include <string>
#include <utility>

#include "model/command_error.hpp"

namespace kestrum::camera_backend {

struct CameraError {
  std::string code;
  std::string message;

  model::CommandError to_command_error() const { return model::CommandError::make_recoverable(code, message); }
  friend bool operator==(const CameraError&, const CameraError&) = default;
};

inline CameraError camera_error(std::string code, std::string message) {
  return CameraError{std::move(code), std::move(message)};
}

}  // namespace kestrum::camera_backend
