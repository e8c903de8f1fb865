// The content check of one manual measurement's geometry against a frame, shared by project and
// recipe validation and by the engine's manual metrics: points inside the frame and pairwise
// different (line, angle, circle), a non-empty rectangle inside the frame, a polygon of at least
// three points inside the frame (repeated polygon points are allowed). Failures are recoverable.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "model/command_error.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> validate_measurement_geometry(const model::ManualMeasurementGeometry& geometry,
                                                                       std::uint32_t frame_width,
                                                                       std::uint32_t frame_height);

// Points of a line, angle or circle: each inside the frame in order, then all different;
// `kind` names the measurement in the duplicate message.
std::expected<void, model::CommandError> validate_measurement_points(std::string_view kind,
                                                                     std::span<const model::ImagePoint> points,
                                                                     std::uint32_t frame_width,
                                                                     std::uint32_t frame_height);

}  // namespace kestrum::domain
