// Why a call to a camera device failed, in the driver's or the system's words (a control that
// cannot be read, buffers that cannot be mapped, a device number that does not parse). It is
// never answered alone: the caller wraps it into the message of its CommandError ("Unable to
// read camera control '{id}': {reason}"), so it carries no code.
#pragma once

#include <string>

namespace kestrum::camera_backend {

struct DeviceError {
  std::string reason;
  friend bool operator==(const DeviceError&, const DeviceError&) = default;
};

}  // namespace kestrum::camera_backend
