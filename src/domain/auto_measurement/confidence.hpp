// Measurement confidence ("unknown", "good", "check", "poor") from the calibration, the ROI
// statuses, the feature grade and the result status; and the trust verdict over five
// indicators with its main issue and next action. Refuses nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/auto_measurement.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain::auto_measurement {

model::AutoMeasurementConfidence assess_measurement_confidence(
    const std::optional<model::CalibrationInfo>& calibration, std::uint32_t frame_width, std::uint32_t frame_height,
    model::AutoMeasurementEvaluationMode evaluation_mode, const model::AutoMeasurementToolResult& result,
    model::AutoMeasurementDiagnosticStatus roi_quality, model::AutoMeasurementDiagnosticStatus image_quality,
    model::AutoMeasurementDiagnosticStatus roi_guidance);

// One judged trust indicator: whether it was evaluated, its verdict and its two texts.
struct TrustIndicator {
  bool evaluated = false;
  model::AutoMeasurementDiagnosticStatus verdict = model::AutoMeasurementDiagnosticStatus::Good;
  std::string main_issue;
  std::string next_action;
};

model::AutoMeasurementTrustworthiness build_trust_verdict(model::AutoMeasurementDiagnosticStatus verdict,
                                                          const TrustIndicator& indicator, std::uint32_t indicator_count);

model::AutoMeasurementTrustworthiness assess_trustworthiness(const model::AutoMeasurementTool& tool,
                                                             const model::AutoMeasurementToolResult& result,
                                                             const model::AutoMeasurementRoiQuality& roi_quality,
                                                             const model::AutoMeasurementImageQuality& image_quality,
                                                             const model::AutoMeasurementRoiGuidance& roi_guidance,
                                                             model::AutoMeasurementConfidenceLevel confidence);

}  // namespace kestrum::domain::auto_measurement
