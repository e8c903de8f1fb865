// The content check of a two-point calibration against a frame, shared by project and recipe
// validation and by the engine's calibration: both points inside the frame, the points
// different, the calibration made for this frame size, and positive finite distances and scale.
// Failures are recoverable, with codes beginning "project_" whoever calls.
#pragma once

#include <cstdint>
#include <expected>

#include "model/command_error.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> validate_calibration_info(const model::CalibrationInfo& calibration,
                                                                   std::uint32_t frame_width,
                                                                   std::uint32_t frame_height);

// "Point ({x}, {y}) must stay inside the {width} × {height} frame." unless the point lies inside.
std::expected<void, model::CommandError> validate_point_inside(const model::ImagePoint& point,
                                                               std::uint32_t frame_width, std::uint32_t frame_height);

}  // namespace kestrum::domain
