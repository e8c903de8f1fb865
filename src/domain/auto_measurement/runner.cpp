// Auto tool runner (see runner.hpp). The grey plane is made once per run and shared
// read-only by all tools.
#include "domain/auto_measurement/runner.hpp"

#include "domain/auto_measurement/circle_diameter_tool.hpp"
#include "domain/auto_measurement/edge_pair_tool.hpp"
#include "domain/auto_measurement/quality.hpp"
#include "domain/auto_measurement/rectangle_size_tool.hpp"
#include "domain/auto_measurement/saturating_count.hpp"
#include "domain/auto_measurement/tool_result.hpp"
#include "domain/image/check_rgb_frame_size.hpp"
#include "domain/image/rgb_to_grey.hpp"
#include "domain/manual_measurement/usable_calibration.hpp"
#include "domain/roi/validate_roi.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

using model::AutoMeasurementResultStatus;
using model::AutoMeasurementSearchRoiType;
using model::AutoMeasurementToolType;

// Pairs the outcome of decide with a flag that run_auto_tool hands on to
// evaluate_tool_diagnostics, telling it whether the Search ROI can be looked at even when nothing
// was measured.
struct Decision {
  model::AutoMeasurementToolResult result;
  bool roi_may_be_evaluated;
};

// The first check that fails settles the result, so their order sets the message: a disabled ROI
// in full-frame mode gets the Warning to draw and enable one, not NotSupported.
Decision decide(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t height,
                const std::optional<model::CalibrationInfo>& calibration, const model::AutoMeasurementTool& tool) {
  const auto& roi = tool.search_roi;
  // Tested before the ROI checks, because an EdgeAngle tool with a matching ROI would pass them
  // all and end in measure_edge_pair below.
  if (tool.tool_type == AutoMeasurementToolType::EdgeAngle) {
    return {build_tool_result(tool, AutoMeasurementResultStatus::NotSupported,
                              "Automatic Edge Angle is preserved for recipe compatibility but is not runnable."),
            roi.has_value() && roi->enabled};
  }
  // From here on roi is dereferenced without another test.
  if (!roi || !roi->enabled) {
    return {build_tool_result(tool, AutoMeasurementResultStatus::Warning,
                              "Draw and enable a Search ROI before running this tool."),
            false};
  }
  // Comes before validate_roi, so the rectangle of a full-frame ROI plays no part in its result.
  if (roi->search_area_mode == model::AutoMeasurementSearchAreaMode::FullFrame) {
    return {build_tool_result(tool, AutoMeasurementResultStatus::NotSupported,
                              "Full Frame search is preserved for recipe compatibility but is not runnable."),
            true};
  }
  // The measuring functions below get the rectangle only after it has passed this check against
  // the frame size; on failure the validator's own message becomes the tool's message.
  if (auto valid = validate_roi(roi->rect, width, height); !valid) {
    return {build_tool_result(tool, AutoMeasurementResultStatus::Warning, valid.error().message), true};
  }
  if (roi->roi_type != expected_search_roi_type(tool.tool_type)) {
    return {build_tool_result(tool, AutoMeasurementResultStatus::NotSupported,
                              "Search ROI type does not match the Auto Measurement tool. Redraw the Search ROI after "
                              "selecting the tool type."),
            true};
  }
  switch (tool.tool_type) {
    case AutoMeasurementToolType::CircleDiameter:
      return {measure_circle_diameter(grey, width, height, calibration, tool, roi->rect), true};
    case AutoMeasurementToolType::RectangleWidthHeight:
      return {measure_rectangle_size(grey, width, height, calibration, tool, roi->rect), true};
    default: break;
  }
  // Takes every tool type without a case above, matching the EdgeDistance fallback of
  // expected_search_roi_type; a new tool type needs a look at both switches.
  return {measure_edge_pair(grey, width, height, calibration, tool, roi->rect), true};
}

// Ok and Ng also count as measured. Five results with Measured, Ok, Ng, Warning and NotSupported
// give 5 tools, 3 measured, 1 ok, 1 ng, 1 warning and 1 error.
void count_into(model::AutoMeasurementBatchResult& batch) {
  std::uint64_t measured = 0, ok = 0, ng = 0, warning = 0, error = 0;
  for (const auto& result : batch.results) {
    switch (result.status) {
      case AutoMeasurementResultStatus::Measured: ++measured; break;
      case AutoMeasurementResultStatus::Ok: ++measured, ++ok; break;
      case AutoMeasurementResultStatus::Ng: ++measured, ++ng; break;
      case AutoMeasurementResultStatus::Warning: ++warning; break;
      case AutoMeasurementResultStatus::NotSupported:
      case AutoMeasurementResultStatus::Error: ++error; break;
      // Any other status appears in tool_count alone, so measured, warning and error need not add
      // up to it.
      default: break;
    }
  }
  batch.tool_count = saturate_u32(batch.results.size());
  batch.measured_count = saturate_u32(measured);
  batch.ok_count = saturate_u32(ok);
  batch.ng_count = saturate_u32(ng);
  batch.warning_count = saturate_u32(warning);
  batch.error_count = saturate_u32(error);
}

}  // namespace

AutoMeasurementSearchRoiType expected_search_roi_type(AutoMeasurementToolType type) {
  switch (type) {
    case AutoMeasurementToolType::CircleDiameter: return AutoMeasurementSearchRoiType::Circle;
    case AutoMeasurementToolType::EdgeAngle: return AutoMeasurementSearchRoiType::EdgeAngle;
    case AutoMeasurementToolType::RectangleWidthHeight: return AutoMeasurementSearchRoiType::RectangleWidthHeight;
    default: break;
  }
  return AutoMeasurementSearchRoiType::EdgeDistance;
}

std::optional<model::CalibrationInfo> usable_calibration(const std::optional<model::CalibrationInfo>& calibration,
                                                         std::uint32_t frame_width, std::uint32_t frame_height) {
  if (!usable_scale(calibration, model::Size{frame_width, frame_height})) return std::nullopt;
  return calibration;
}

model::AutoMeasurementToolResult run_auto_tool(std::span<const std::uint8_t> grey, std::uint32_t width,
                                               std::uint32_t height,
                                               const std::optional<model::CalibrationInfo>& calibration,
                                               const model::AutoMeasurementTool& tool) {
  Decision decision = decide(grey, width, height, calibration, tool);
  // Only the result member is moved from, so the flag beside it can still be read in the same
  // call.
  return evaluate_tool_diagnostics(grey, width, height, calibration, tool, std::move(decision.result),
                                   decision.roi_may_be_evaluated);
}

std::vector<model::AutoMeasurementToolResult> run_each_enabled_tool(
    std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t height,
    const std::optional<model::CalibrationInfo>& calibration, std::span<const model::AutoMeasurementTool> tools,
    const JobRunner& jobs, const ToolResultReady& ready) {
  // Pointers into the caller's span, not copies, so the tools must outlive the jobs. Positions
  // count enabled tools only: with the second of three tools disabled, the third has position 1.
  std::vector<const model::AutoMeasurementTool*> enabled;
  for (const auto& tool : tools) {
    if (tool.enabled) enabled.push_back(&tool);
  }
  // Sized before any job starts: each job writes its own element and the vector never reallocates,
  // so jobs running at once need no lock and finishing order does not matter.
  std::vector<model::AutoMeasurementToolResult> results(enabled.size());
  run_jobs_in_order(jobs, enabled.size(), [&](std::size_t i) {
    results[i] = run_auto_tool(grey, width, height, calibration, *enabled[i]);
    // An empty std::function throws when called, hence the test. With parallel jobs the callback
    // can run on several threads at once and must guard its own shared state.
    if (ready) ready(i, results[i]);
  });
  return results;
}

std::expected<model::AutoMeasurementBatchResult, model::CommandError> run_enabled_auto_tools(
    std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
    model::AutoMeasurementRunRequest request, const JobRunner& jobs, const ToolResultReady& ready) {
  // Must precede the grey conversion, since the later steps take width and height as describing
  // the plane. This is the only error return of the run.
  if (auto checked = check_rgb_frame_size(rgb.size(), width, height); !checked) {
    return std::unexpected(checked.error());
  }
  // Jobs hold a span into this vector, so it has to live until run_each_enabled_tool returns.
  const std::vector<std::uint8_t> grey = rgb_to_grey(rgb);
  const std::optional<model::CalibrationInfo> calibration = usable_calibration(request.calibration, width, height);

  model::AutoMeasurementBatchResult batch;
  // Moves run_id alone; request.tools is still needed below.
  batch.run_id = std::move(request.run_id);
  batch.created_at_ms = request.created_at_ms;
  batch.frame_size = model::Size{width, height};
  // Disabled tools leave no entry. If none is enabled, the batch is still returned as a success,
  // with no results and all counts 0.
  batch.results = run_each_enabled_tool(grey, width, height, calibration, request.tools, jobs, ready);
  count_into(batch);
  return batch;
}

}  // namespace kestrum::domain::auto_measurement
