// Two-point calibration: the scale is the known real distance divided by the pixel distance of
// the two clicked points. Refuses a real distance that is not finite and positive, points less
// than one pixel apart, and a calibration that fails the shared content check (points outside
// the frame, a scale that overflowed).
#pragma once

#include <expected>

#include "model/command_error.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain {

inline constexpr double kSmallestCalibrationPixelDistance = 1.0;

std::expected<model::CalibrationInfo, model::CommandError> calibrate_from_points(
    const model::CalibrationRequest& request);

}  // namespace kestrum::domain
