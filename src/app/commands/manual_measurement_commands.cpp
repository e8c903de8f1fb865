// The measurement quick commands, run to their end on the event-loop thread: calibration and
// manual measurement on frozen evidence, the calibration grade and the ROI revalidation after
// a frame-size change.
#include "app/commands/command_families.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/frame_source/manual_evidence.hpp"
#include "domain/manual_measurement/assess_calibration_quality.hpp"
#include "domain/roi/revalidate_rois_for_frame_size.hpp"
#include "records/inspection.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::app {
namespace {

// Works from the two arguments alone, so the context stays unnamed. Either one may be absent and
// is handed on as an empty optional, which leaves it to the assessment to grade a missing
// calibration or frame size. json_answer is enough because this path has no error to encode.
CommandAnswer get_calibration_quality(const CommandContext&, std::optional<model::CalibrationInfo> calibration,
                                      std::optional<model::Size> frame_size) {
  return json_answer(records::to_json(domain::assess_calibration_quality(calibration, frame_size)));
}

// Needs no state either: the ROIs to check come in the request and the revalidated ones go back in
// the answer, so the page has to take them over itself.
CommandAnswer update_rois_for_frame_size(const CommandContext&, model::RoiFrameSizeUpdateRequest request) {
  return json_answer(records::to_json(domain::revalidate_rois_for_frame_size(std::move(request))));
}

// The outcome may be an error, hence encode_outcome rather than json_answer. It works on the same
// preview and the same recent_manual_measurements store as evaluate_manual_measurement.
CommandAnswer calibrate_measurement(const CommandContext& ctx, model::CalibrationRequest request) {
  AppState& state = ctx.state();
  return encode_outcome(calibrate_on_frozen_evidence(*state.preview, *state.recent_manual_measurements, request));
}

// The measurement report export later looks up its evidence in this same store, by the evidence id
// of the page's first result.
CommandAnswer evaluate_manual_measurement(const CommandContext& ctx, model::ManualMeasurementEvaluationRequest request) {
  AppState& state = ctx.state();
  return encode_outcome(
      measure_on_frozen_evidence(*state.preview, *state.recent_manual_measurements, std::move(request)));
}

}  // namespace

std::vector<CommandRow> manual_measurement_command_rows() {
  // Each row lists its arguments in the order of the handler's parameters after the context; keep
  // the two in step when either changes.
  return {
      quick_command("get_calibration_quality",
                    arguments(optional_argument<model::CalibrationInfo>("calibration"),
                              optional_argument<model::Size>("currentFrameSize")),
                    get_calibration_quality),
      quick_command("update_rois_for_frame_size", arguments(argument<model::RoiFrameSizeUpdateRequest>("request")),
                    update_rois_for_frame_size),
      quick_command("calibrate_measurement", arguments(argument<model::CalibrationRequest>("request")),
                    calibrate_measurement),
      quick_command("evaluate_manual_measurement",
                    arguments(argument<model::ManualMeasurementEvaluationRequest>("request")),
                    evaluate_manual_measurement),
  };
}

}  // namespace kestrum::app
