// Calibration and manual measurement on frozen evidence: the frame the operator clicked on is
// found again by its evidence identity (in the preview evidence store, or among the recent
// manual measurements), measured, and recorded with its SHA-256 frame hash and the calibration
// fingerprint for the report export. Refuses an identity that is malformed or expired, a frame
// of another size than the request's, and any frame of a source that changed since.
//
// Usage (quick command bodies, on the event-loop thread):
//   auto info = calibrate_on_frozen_evidence(*state.preview, *state.recent_manual_measurements, request);
//   auto result = measure_on_frozen_evidence(*state.preview, *state.recent_manual_measurements, request);
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/frame_source/frame_evidence.hpp"
#include "model/command_error.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::app {

// The displayed frame named by `evidence_id`: from the preview evidence store, else from a
// recent manual measurement entry whose frame source is still current.
std::expected<FrameEvidence, model::CommandError> freeze_manual_evidence(const PreviewSource& source,
                                                                         const RecentManualMeasurements& recent,
                                                                         const std::string& evidence_id);

std::expected<model::CalibrationInfo, model::CommandError> calibrate_on_frozen_evidence(
    const PreviewSource& source, RecentManualMeasurements& recent, const model::CalibrationRequest& request);

std::expected<model::ManualMeasurementResult, model::CommandError> measure_on_frozen_evidence(
    const PreviewSource& source, RecentManualMeasurements& recent, model::ManualMeasurementEvaluationRequest request);

}  // namespace kestrum::app
