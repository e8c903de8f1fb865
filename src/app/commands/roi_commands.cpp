// ROI evaluation on the current frame: the brightness rule of the request's settings on a
// camera frame, the synthetic difference check on a synthetic one. Refuses ROIs outside the
// frame and answers nothing computed on a frame whose source changed during the work.
#include "app/commands/answer_unless_source_changed.hpp"
#include "app/commands/command_families.hpp"
#include "app/dispatch/work_unit_latch.hpp"
#include "app/frame_source/synthetic_source.hpp"
#include "domain/brightness/evaluate_brightness_rule.hpp"
#include "records/inspection.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

constexpr std::string_view kInspectionLabel = "running an inspection";

asio::awaitable<CommandAnswer> evaluate_roi(const CommandContext& ctx, model::Roi roi,
                                            model::BrightnessInspectionSettings settings) {
  PreviewSource* preview = ctx.state().preview.get();
  auto evidence = capture_frame_evidence(*preview, kInspectionLabel);
  if (!evidence) co_return error_answer(evidence.error());
  const std::uint64_t generation = evidence->source_generation;
  auto unit = ctx.run_work_unit([preview, command = std::string(ctx.command()), rgb = std::move(evidence->rgb),
                                 width = evidence->width, height = evidence->height, native = evidence->native,
                                 generation, roi, settings = std::move(settings)]()
                                    -> std::expected<model::RoiEvaluationResult, CommandError> {
    hold_work_unit_until_source_changes(command, *preview->state, generation, *preview->clock);
    if (!native) return evaluate_synthetic_roi(roi);
    return domain::evaluate_brightness_rule(rgb, width, height, roi, settings);
  });
  auto outcome = co_await std::move(unit);
  co_return answer_unless_source_changed(*preview, generation, outcome);
}

}  // namespace

std::vector<CommandRow> roi_command_rows() {
  return {
      task_command("evaluate_roi", CommandLock::none,
                   {{"inspection_task_failed", "The inspection task stopped unexpectedly: "}},
                   arguments(argument<model::Roi>("roi"), argument<model::BrightnessInspectionSettings>("settings")),
                   evaluate_roi),
  };
}

}  // namespace kestrum::app
