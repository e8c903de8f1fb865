// The checks every backend makes on a mode request before it touches a device, and the
// check that the mode a camera negotiated is exactly the requested one.
#pragma once

#include <expected>

#include "model/command_error.hpp"
#include "camera_backend/camera_id.hpp"
#include "camera_backend/format_list.hpp"
#include "model/camera.hpp"

namespace kestrum::camera_backend {

struct CheckedRequest {
  DeviceIndex index;
  SourceFormat format = SourceFormat::mjpeg;
};

// Sizes and rate above zero, a parsable camera id, one of the six format texts exactly.
std::expected<CheckedRequest, model::CommandError> check_camera_request(const model::CameraRequest& request);

std::string requested_mode_text(const model::CameraRequest& request);

// "camera_format_failed" naming the requested mode and the device's reason.
model::CommandError exact_mode_failed(const model::CameraRequest& request, const std::string& reason);

std::expected<void, model::CommandError> check_negotiated_format(const model::CameraRequest& request,
                                                                 const model::CameraFormat& negotiated);

}  // namespace kestrum::camera_backend
