// The brightness rule: counts the ROI pixels whose grey value lies outside the allowed band
// [minimum, maximum] and judges the ROI "ng" when their share exceeds the limit. Refuses an
// invalid ROI, an inverted band, a limit outside 0 … 100 % and a frame of the wrong length.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "model/command_error.hpp"
#include "model/inspection.hpp"

namespace kestrum::domain {

std::expected<model::RoiEvaluationResult, model::CommandError> evaluate_brightness_rule(
    std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height, const model::Roi& roi,
    const model::BrightnessInspectionSettings& settings);

}  // namespace kestrum::domain
