// ROI and image quality with guidance texts: grey statistics of a tool's Search ROI, three
// rule tables over them and over what the measuring operation reported, and the diagnostics
// of a tool result (with confidence and trustworthiness).
// Refuses nothing: a ROI that cannot be evaluated gives the no-valid-ROI diagnostics.
//
// Usage: result = evaluate_tool_diagnostics(grey, fw, fh, calibration, tool, std::move(result), true);
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "model/auto_measurement.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain::auto_measurement {

struct RoiGreyStatistics {
  double pixel_count = 0.0;
  double mean = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  double range = 0.0;
  double standard_deviation = 0.0;
  double near_white_ratio = 0.0;
  double edge_strength = 0.0;
  double sharpness = 0.0;
};

// The ROI must lie inside the frame and be at least 3 × 3 pixels.
RoiGreyStatistics compute_roi_grey_statistics(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                              const model::Roi& roi);

model::AutoMeasurementRoiQuality evaluate_roi_quality(const RoiGreyStatistics& statistics,
                                                      const model::AutoMeasurementTool& tool,
                                                      const model::AutoMeasurementToolResult& result);

model::AutoMeasurementImageQuality evaluate_image_quality(const RoiGreyStatistics& statistics,
                                                          const model::AutoMeasurementTool& tool);

model::AutoMeasurementRoiGuidance evaluate_roi_guidance(const model::Roi& rect, std::uint32_t frame_width,
                                                        std::uint32_t frame_height, const model::AutoMeasurementTool& tool,
                                                        const model::AutoMeasurementToolResult& result);

model::AutoMeasurementDiagnostics no_valid_roi_diagnostics();

model::AutoMeasurementToolResult evaluate_tool_diagnostics(std::span<const std::uint8_t> grey, std::uint32_t frame_width,
                                                           std::uint32_t frame_height,
                                                           const std::optional<model::CalibrationInfo>& calibration,
                                                           const model::AutoMeasurementTool& tool,
                                                           model::AutoMeasurementToolResult result,
                                                           bool roi_may_be_evaluated);

}  // namespace kestrum::domain::auto_measurement
