// The auto tool runner: measures one RGB frame with every enabled tool of a request, reports
// tools that cannot run, evaluates the diagnostics of each result and counts the results.
// Refuses only a malformed RGB frame ("invalid_rgb_frame"); every other problem is a tool
// result with its status and message. The tools of a run share nothing but the read-only grey
// plane, so `jobs` may measure them at once: the results keep the request's order and are
// counted afterwards, and a tool that throws fails the run with the failure of the first such
// tool in that order, as a run of one tool after another would.
//
// Usage: auto batch = run_enabled_auto_tools(frame.pixels, frame.width, frame.height, std::move(request));
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "domain/jobs/job_runner.hpp"
#include "model/auto_measurement.hpp"
#include "model/command_error.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain::auto_measurement {

// The Search ROI type a tool measures in: edge tools in an edge-distance ROI, the circle,
// angle and rectangle tools in their own.
model::AutoMeasurementSearchRoiType expected_search_roi_type(model::AutoMeasurementToolType type);

// The request's calibration when it was made for this frame size and its scale is finite and
// above 0; otherwise none, and the run reports pixels.
std::optional<model::CalibrationInfo> usable_calibration(const std::optional<model::CalibrationInfo>& calibration,
                                                         std::uint32_t frame_width, std::uint32_t frame_height);

// Called with the position among the enabled tools and the result, on the job's thread, as
// soon as that tool's result is final: a caller can take it on (write it out) while the other
// tools are still measured. What it does must not depend on the other results.
using ToolResultReady = std::function<void(std::size_t, const model::AutoMeasurementToolResult&)>;

std::expected<model::AutoMeasurementBatchResult, model::CommandError> run_enabled_auto_tools(
    std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
    model::AutoMeasurementRunRequest request, const JobRunner& jobs = sequential_jobs(),
    const ToolResultReady& ready = {});

std::vector<model::AutoMeasurementToolResult> run_each_enabled_tool(
    std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t height,
    const std::optional<model::CalibrationInfo>& calibration, std::span<const model::AutoMeasurementTool> tools,
    const JobRunner& jobs = sequential_jobs(), const ToolResultReady& ready = {});

// Never fails: every outcome is a tool result with a status.
model::AutoMeasurementToolResult run_auto_tool(std::span<const std::uint8_t> grey, std::uint32_t width,
                                               std::uint32_t height,
                                               const std::optional<model::CalibrationInfo>& calibration,
                                               const model::AutoMeasurementTool& tool);

}  // namespace kestrum::domain::auto_measurement
