// The manual measurement part shared by recipes and projects: the calibration, then each
// measurement with a non-blank id and label, unique ids, and its geometry inside the frame.
// `kind` ("recipe", "project") begins the identity and duplicate codes; the calibration and
// geometry rules answer their own "project_" codes for both.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "model/command_error.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> validate_manual_measurements(
    std::string_view kind, const std::optional<model::CalibrationInfo>& calibration,
    std::span<const model::ManualMeasurementDefinition> measurements, std::uint32_t frame_width,
    std::uint32_t frame_height);

}  // namespace kestrum::domain
