// Request checks shared by the backends.
#include "camera_backend/camera_request.hpp"

namespace kestrum::camera_backend {

// Guards the two ends of opening a camera. Before a device is touched, check_camera_request turns
// the request's text fields into a device index and a source format, stopping at the first error
// in the order sizes, camera id, format. After the device has answered, check_negotiated_format
// compares its mode with the request. Both failure messages built from a requested mode share the
// wording of requested_mode_text.
std::expected<CheckedRequest, model::CommandError> check_camera_request(const model::CameraRequest& request) {
  if (request.width == 0 || request.height == 0 || request.fps == 0) {
    return std::unexpected(
        model::CommandError{"invalid_camera_request", "Camera width, height, and FPS must be greater than zero."});
  }
  auto index = parse_camera_id(request.camera_id);
  if (!index) return std::unexpected(index.error());
  auto format = source_format_from_text(request.source_format);
  if (!format) {
    return std::unexpected(model::CommandError{"invalid_camera_source_format",
                                               "Unsupported camera source format '" + request.source_format +
                                                   "': expected one of MJPEG, YUYV, NV12, GRAY, RAWRGB or RAWBGR"});
  }
  return CheckedRequest{std::move(*index), *format};
}

std::string requested_mode_text(const model::CameraRequest& request) {
  // A request for 1280 by 720 at 30 with MJPEG reads "1280×720 @ 30 FPS MJPEG".
  return std::to_string(request.width) + "×" + std::to_string(request.height) + " @ " + std::to_string(request.fps) +
         " FPS " + request.source_format;
}

model::CommandError exact_mode_failed(const model::CameraRequest& request, const std::string& reason) {
  return model::CommandError{"camera_format_failed", "Unable to open the selected exact camera mode " +
                                                         requested_mode_text(request) + ": " + reason};
}

std::expected<void, model::CommandError> check_negotiated_format(const model::CameraRequest& request,
                                                                 const model::CameraFormat& negotiated) {
  // All four fields must be equal, with no tolerance and no nearest match: asking for 60 fps and
  // getting 59 is a mismatch even when size and format agree.
  if (negotiated.width == request.width && negotiated.height == request.height && negotiated.fps == request.fps &&
      negotiated.source_format == request.source_format) {
    return {};
  }
  const std::string negotiated_text = std::to_string(negotiated.width) + "x" + std::to_string(negotiated.height) + "@" +
                                      std::to_string(negotiated.fps) + "FPS, " + negotiated.source_format + " Format";
  return std::unexpected(model::CommandError{
      "camera_format_mismatch",
      "The camera negotiated " + negotiated_text + " instead of the requested " + requested_mode_text(request) + "."});
}

}  // namespace kestrum::camera_backend
