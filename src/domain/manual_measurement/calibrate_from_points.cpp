// The evidence identity of the request is the command's business; the engine ignores it.
#include "domain/manual_measurement/calibrate_from_points.hpp"

#include <cmath>

#include "domain/validation/validate_calibration_info.hpp"

namespace kestrum::domain {

std::expected<model::CalibrationInfo, model::CommandError> calibrate_from_points(
    const model::CalibrationRequest& request) {
  const double real = request.real_distance_millimeters;
  // Both tests are needed: infinity is greater than zero, and zero and negative numbers are
  // finite.
  if (!std::isfinite(real) || !(real > 0.0)) {
    return std::unexpected(model::CommandError::make_recoverable(
        "calibration_real_distance_invalid", "Calibration distance must be finite and greater than zero."));
  }
  // Converted before subtracting, so the difference is a signed floating-point value whichever
  // point was clicked first.
  const double dx = static_cast<double>(request.point2.x) - static_cast<double>(request.point1.x);
  const double dy = static_cast<double>(request.point2.y) - static_cast<double>(request.point1.y);
  const double pixels = std::hypot(dx, dy);
  // This also keeps zero out of the division below. Points (0, 0) and (30, 40) are 50 pixels
  // apart; with a real distance of 10 mm the scale becomes 0.2 mm per pixel.
  if (pixels < kSmallestCalibrationPixelDistance) {
    return std::unexpected(
        model::CommandError::make_recoverable("calibration_points_too_close", "Calibration points are too close."));
  }
  model::CalibrationInfo info;
  info.point1 = request.point1;
  info.point2 = request.point2;
  info.millimeters_per_pixel = real / pixels;
  info.real_distance_millimeters = real;
  info.pixel_distance = pixels;
  info.frame_size = request.frame_size;
  info.created_at_ms = request.created_at_ms;
  // Checked against the same frame size that is stored in the calibration, so the points and the
  // saved size always belong together.
  if (auto valid = validate_calibration_info(info, request.frame_size.width, request.frame_size.height); !valid) {
    return std::unexpected(valid.error());
  }
  return info;
}

}  // namespace kestrum::domain
