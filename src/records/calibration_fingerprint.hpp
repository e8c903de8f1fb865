// The fingerprint of a calibration: SHA-256 of its compact JSON text, or of the four
// characters "null" without one, as 64 lower-case hex digits. It binds a manual measurement
// and its report to the calibration they were made with.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "model/command_error.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::records {

// "measurement_calibration_fingerprint_failed" (not recoverable) when the digest cannot be
// computed.
std::expected<std::string, model::CommandError> fingerprint_calibration(
    const std::optional<model::CalibrationInfo>& calibration);

}  // namespace kestrum::records
