// The calibration grade shown to the operator: by the length of the calibration line (80 pixels
// or more good, 40 or more check, else poor) and whether it was made for the current frame size;
// "good" only for a long line on the current size. Never fails: problems are in the texts.
#pragma once

#include <optional>

#include "model/geometry.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain {

inline constexpr double kGoodCalibrationLine = 80.0;
inline constexpr double kCheckCalibrationLine = 40.0;

model::CalibrationQualityResult assess_calibration_quality(const std::optional<model::CalibrationInfo>& calibration,
                                                           const std::optional<model::Size>& current_frame_size);

}  // namespace kestrum::domain
