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
#include "domain/auto_measurement/roi_grey_statistics.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain::auto_measurement {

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
