// The measurement quick commands, run to their end on the event-loop thread: calibration and
// manual measurement on frozen evidence, the calibration grade and the ROI revalidation after
// a frame-size change. Each refuses an undecodable argument with the invalid-args text.
#include "app/dispatch/command_handlers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/commands/manual_evidence.hpp"
#include "domain/manual_measurement/assess_calibration_quality.hpp"
#include "domain/roi/revalidate_rois_for_frame_size.hpp"
#include "records/inspection.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::app {

void register_measurement_commands(HandlerTable& table) {
  table.add_quick("get_calibration_quality", [](const CommandContext& ctx) -> CommandAnswer {
    auto calibration = ctx.optional_argument<model::CalibrationInfo>("calibration");
    if (!calibration) return calibration.error();
    auto frame_size = ctx.optional_argument<model::Size>("currentFrameSize");
    if (!frame_size) return frame_size.error();
    return json_answer(records::to_json(domain::assess_calibration_quality(*calibration, *frame_size)));
  });

  table.add_quick("update_rois_for_frame_size", [](const CommandContext& ctx) -> CommandAnswer {
    auto request = ctx.argument<model::RoiFrameSizeUpdateRequest>("request");
    if (!request) return request.error();
    return json_answer(records::to_json(domain::revalidate_rois_for_frame_size(std::move(*request))));
  });

  table.add_quick("calibrate_measurement", [](const CommandContext& ctx) -> CommandAnswer {
    auto request = ctx.argument<model::CalibrationRequest>("request");
    if (!request) return request.error();
    AppState& state = ctx.state();
    return encode_outcome(calibrate_on_frozen_evidence(*state.preview, *state.recent_manual_measurements, *request));
  });

  table.add_quick("evaluate_manual_measurement", [](const CommandContext& ctx) -> CommandAnswer {
    auto request = ctx.argument<model::ManualMeasurementEvaluationRequest>("request");
    if (!request) return request.error();
    AppState& state = ctx.state();
    return encode_outcome(
        measure_on_frozen_evidence(*state.preview, *state.recent_manual_measurements, std::move(*request)));
  });
}

}  // namespace kestrum::app
