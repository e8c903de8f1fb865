// Rules run in a fixed order and the first failure ends the check.
#include "domain/validation/validate_calibration_info.hpp"

#include <cmath>
#include <string>

namespace kestrum::domain {

// Shared with the measurement geometry check, so line, angle, circle and polygon points fail with
// this same code and text.
std::expected<void, model::CommandError> validate_point_inside(const model::ImagePoint& point,
                                                               std::uint32_t frame_width, std::uint32_t frame_height) {
  // Coordinates are pixel indices, so the frame size itself is already outside: in a 640 × 480
  // frame, (639, 479) passes and (640, 479) fails. This is stricter than the exclusive right and
  // bottom edges of a rectangle, which may equal the frame size.
  if (point.x < frame_width && point.y < frame_height) {
    return {};
  }
  return std::unexpected(model::CommandError::make_recoverable(
      "project_point_out_of_bounds", "Point (" + std::to_string(point.x) + ", " + std::to_string(point.y) +
                                         ") must stay inside the " + std::to_string(frame_width) + " × " +
                                         std::to_string(frame_height) + " frame."));
}

std::expected<void, model::CommandError> validate_calibration_info(const model::CalibrationInfo& calibration,
                                                                   std::uint32_t frame_width,
                                                                   std::uint32_t frame_height) {
  // point1 is tested before point2, so when both lie outside the message names point1.
  for (const model::ImagePoint& point : {calibration.point1, calibration.point2}) {
    if (auto inside = validate_point_inside(point, frame_width, frame_height); !inside) {
      return inside;
    }
  }
  // Two equal points span no distance and could not yield a scale.
  if (calibration.point1 == calibration.point2) {
    return std::unexpected(model::CommandError::make_recoverable("project_calibration_points_invalid",
                                                                 "Calibration points must be different."));
  }
  // Points that fit this frame are not enough: a calibration made for a 640 × 480 frame is refused
  // in a 1280 × 960 one although its points lie inside.
  if (calibration.frame_size != model::Size{frame_width, frame_height}) {
    return std::unexpected(model::CommandError::make_recoverable(
        "project_calibration_frame_mismatch", "Calibration frame size must match the project frame size."));
  }
  for (const double value :
       {calibration.millimeters_per_pixel, calibration.real_distance_millimeters, calibration.pixel_distance}) {
    // isfinite turns away NaN and infinities, the comparison zero and negatives. Each value is
    // judged alone, not against the other two.
    if (!std::isfinite(value) || !(value > 0.0)) {
      return std::unexpected(model::CommandError::make_recoverable(
          "project_calibration_scale_invalid", "Calibration distances and scale must be finite and greater than zero."));
    }
  }
  return {};
}

}  // namespace kestrum::domain
