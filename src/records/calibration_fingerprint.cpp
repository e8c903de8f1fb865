// The calibration fingerprint over the compact writer of the calibration record.
#include "records/calibration_fingerprint.hpp"

#include "base/sha256.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::records {

using model::CommandError;

// Turns the optional calibration into one text and hashes that text, reporting a failed digest as
// an unrecoverable command error.
std::expected<std::string, CommandError> fingerprint_calibration(
    const std::optional<model::CalibrationInfo>& calibration) {
  // Key names and their order are part of the hashed text, so renaming or reordering a described
  // member changes the fingerprint.
  const std::string text = calibration ? records::to_json(*calibration) : std::string("null");
  auto digest = base::sha256_hex(text);
  if (!digest) {
    return std::unexpected(CommandError::make_unrecoverable(
        "measurement_calibration_fingerprint_failed",
        "Unable to fingerprint manual measurement calibration: the SHA-256 digest is unavailable"));
  }
  return std::move(*digest);
}

}  // namespace kestrum::records
