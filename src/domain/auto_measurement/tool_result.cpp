// Tool result assembly (see tool_result.hpp).
#include "domain/auto_measurement/tool_result.hpp"

#include <string>

namespace kestrum::domain::auto_measurement {

using model::AutoMeasurementDiagnosticStatus;

// Writes every status and text explicitly and leaves measured figures empty instead of zero, so
// that a check that never ran cannot be mistaken for one that measured 0.
model::AutoMeasurementDiagnostics default_auto_diagnostics() {
  model::AutoMeasurementDiagnostics d;
  auto& roi = d.roi_quality;
  roi.status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  roi.message = "ROI quality has not been evaluated.";
  roi.reason = "Supporting data is unavailable.";
  // The chain assigns from right to left, handing an empty optional from member to member.
  roi.brightness_mean = roi.brightness_minimum = roi.brightness_maximum = std::nullopt;
  roi.brightness_range = roi.contrast_score = std::nullopt;
  roi.edge_quality = std::nullopt;
  // Counts are plain numbers with no empty state, so 0 has to be read together with the
  // NotEvaluated status.
  roi.edge_point_count = 0;

  auto& image = d.image_quality;
  image.status = image.brightness_status = image.contrast_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  image.edge_strength_status = image.sharpness_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  image.message = "Image quality has not been evaluated.";
  image.brightness_mean = image.near_white_ratio = image.contrast_standard_deviation = std::nullopt;
  image.edge_strength = image.sharpness = std::nullopt;

  auto& guidance = d.roi_guidance;
  guidance.status = guidance.size_status = guidance.boundary_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  guidance.coverage_status = guidance.shape_status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  guidance.message = "ROI guidance has not been evaluated.";
  guidance.roi_width = guidance.roi_height = std::nullopt;
  guidance.boundary_clearance_pixels = guidance.target_clearance_pixels = std::nullopt;

  auto& confidence = d.confidence;
  confidence.level = model::AutoMeasurementConfidenceLevel::Unknown;
  confidence.message = "Run Auto Measurement.";
  confidence.reason = "No measurement result.";
  confidence.calibration_quality = "unknown";
  confidence.roi_quality = AutoMeasurementDiagnosticStatus::NotEvaluated;
  confidence.feature_quality = model::AutoMeasurementQualityLevel::Invalid;
  confidence.result_status = model::AutoMeasurementResultStatus::NotRun;

  auto& trust = d.trustworthiness;
  trust.status = AutoMeasurementDiagnosticStatus::NotEvaluated;
  trust.message = "Trustworthiness has not been evaluated.";
  trust.main_issue = "Supporting checks are incomplete.";
  trust.next_action = "Run the measurement and review details.";
  trust.evaluated_indicator_count = 0;

  d.repeatability = std::nullopt;
  return d;
}

// Fills only what is known before measuring. Status, message, quality and values are left for the
// caller to set, as build_tool_result does for a run without a measurement.
model::AutoMeasurementToolResult start_tool_result(const model::AutoMeasurementTool& tool) {
  model::AutoMeasurementToolResult result;
  result.tool_id = tool.id;
  result.tool_name = tool.name;
  result.tool_type = tool.tool_type;
  result.evaluation_mode = tool.evaluation_mode;
  result.geometry = model::AutoMeasurementGeometry{model::AutoMeasurementGeometryNone{}};
  result.diagnostics = default_auto_diagnostics();
  return result;
}

// The caller chooses the status, because it cannot be derived here: with no values,
// tool_status_from_values would answer Measured whatever went wrong.
model::AutoMeasurementToolResult build_tool_result(const model::AutoMeasurementTool& tool,
                                                   model::AutoMeasurementResultStatus status, std::string_view message) {
  model::AutoMeasurementToolResult result = start_tool_result(tool);
  result.status = status;
  result.message = std::string(message);
  // Only the quality block and the status are set here. The diagnostics keep their defaults, so
  // confidence.result_status stays NotRun whatever status is passed.
  result.quality.level = model::AutoMeasurementQualityLevel::Poor;
  result.quality.score = 0.0;
  result.quality.message = std::string(message);
  result.quality.point_count = 0;
  result.quality.support_ratio = 0.0;
  // Empty rather than 0, since a residual of 0 pixels would read as a perfect fit.
  result.quality.residual_pixels = std::nullopt;
  result.quality.coverage = std::nullopt;
  result.quality.edge_pair = std::nullopt;
  result.values.clear();
  return result;
}

}  // namespace kestrum::domain::auto_measurement
