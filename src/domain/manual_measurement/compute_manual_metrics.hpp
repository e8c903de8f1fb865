// The numbers of one manual measurement: line length, rectangle size and area, angle at the
// vertex, circle through three points, polygon perimeter and area, in pixels and (with a usable
// calibration for this frame size) millimetres. Refuses a blank id or label, geometry that fails
// the shared content check, a missing or unusable calibration (except for the angle) and
// degenerate shapes. Consumes the request: the definition moves into the result.
#pragma once

#include <expected>

#include "model/command_error.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain {

inline constexpr double kSmallestAngleArm = 1.0;
inline constexpr double kSmallestCirclePointDistance = 2.0;
inline constexpr double kCircleCollinearityLimit = 1e-6;
inline constexpr double kSmallestCircleRadius = 1.0;
inline constexpr double kLargestCircleRadius = 1'000'000.0;
inline constexpr double kSmallestPolygonArea = 0.5;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

std::expected<model::ManualMeasurementResult, model::CommandError> compute_manual_metrics(
    model::ManualMeasurementEvaluationRequest request);

}  // namespace kestrum::domain
