// Turns a measured length into a value in pixels (and millimetres with a usable calibration)
// judged against its tolerance, and derives a tool's status and message from its values.
// Refuses nothing: each defect of a tolerance becomes an "error" or "not-evaluated" verdict.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/auto_measurement.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain::auto_measurement {

inline constexpr std::string_view kToleranceNotConfigured = "Tolerance is not configured.";
inline constexpr std::string_view kCalibrationRequiredForMm = "Calibration is required to evaluate mm tolerance.";

model::AutoMeasurementToleranceResult default_tolerance_result(const std::optional<model::AutoMeasurementTolerance>& tolerance);

// A calibration whose millimetre value for this length would not be finite is treated as
// absent: the value stays in pixels.
model::AutoMeasurementValue evaluate_tolerance(std::string_view label, double pixels,
                                               const std::optional<model::CalibrationInfo>& calibration,
                                               model::AutoMeasurementEvaluationMode evaluation_mode,
                                               const std::optional<model::AutoMeasurementTolerance>& tolerance);

// Over the configured values: none → measured; any error → error; any ng → ng; any
// not-evaluated → measured; any other not ok → warning; else ok. An NG value never hides
// behind a missing calibration of another value.
model::AutoMeasurementResultStatus tool_status_from_values(std::span<const model::AutoMeasurementValue> values);

std::string tool_result_message(model::AutoMeasurementResultStatus status,
                                const model::AutoMeasurementToleranceResult& tolerance, bool quality_warning);

std::string evaluate_size_tolerances(model::AutoMeasurementResultStatus status,
                                     std::span<const model::AutoMeasurementValue> values, bool quality_warning);

}  // namespace kestrum::domain::auto_measurement
