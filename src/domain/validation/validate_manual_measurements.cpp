/*
 * Runs the calibration check first, when there is a calibration, and then walks the measurements
 * in list order, stopping at the first failure. For each measurement the identity is checked
 * before the geometry, so a geometry error always concerns an entry with a usable, unique id. No
 * calibration and an empty list pass.
 */
#include "domain/validation/validate_manual_measurements.hpp"

#include <string>
#include <unordered_set>

#include "base/trim_white_space.hpp"
#include "domain/validation/content_failure.hpp"
#include "domain/validation/validate_calibration_info.hpp"
#include "domain/validation/validate_measurement_geometry.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> validate_manual_measurements(
    std::string_view kind, const std::optional<model::CalibrationInfo>& calibration,
    std::span<const model::ManualMeasurementDefinition> measurements, std::uint32_t frame_width,
    std::uint32_t frame_height) {
  if (calibration) {
    if (auto calibrated = validate_calibration_info(*calibration, frame_width, frame_height); !calibrated) {
      return calibrated;
    }
  }
  // Local to the call, so ids need to be unique only within this one list.
  std::unordered_set<std::string> ids;
  for (const model::ManualMeasurementDefinition& measurement : measurements) {
    if (base::is_blank(measurement.id) || base::is_blank(measurement.label)) {
      return content_failure(std::string(kind) + "_measurement_identity_invalid",
                             "Every manual measurement must have an id and label.");
    }
    // Ids are compared exactly as stored: "m1" and "m1 " count as different.
    if (!ids.insert(measurement.id).second) {
      return content_failure(std::string(kind) + "_measurement_id_duplicate",
                             "Manual measurement id '" + measurement.id + "' is duplicated.");
    }
    // Returned unchanged, so this failure does not carry the `kind` prefix.
    if (auto placed = validate_measurement_geometry(measurement.geometry, frame_width, frame_height); !placed) {
      return placed;
    }
  }
  return {};
}

}  // namespace kestrum::domain
