// ROI evaluation on the current frame: the brightness rule of the request's settings on a
// camera frame, the synthetic difference check on a synthetic one. Refuses ROIs outside the
// frame and answers nothing computed on a frame whose source changed during the work.
#include "app/dispatch/command_handlers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "app/frame_source/synthetic_source.hpp"
#include "app/dispatch/work_unit_latch.hpp"
#include "domain/brightness/evaluate_brightness_rule.hpp"
#include "records/inspection.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

constexpr std::string_view kInspectionLabel = "running an inspection";

asio::awaitable<CommandAnswer> evaluate_roi(const CommandContext& ctx) {
  auto roi = ctx.argument<model::Roi>("roi");
  if (!roi) co_return roi.error();
  auto settings = ctx.argument<model::BrightnessInspectionSettings>("settings");
  if (!settings) co_return settings.error();
  PreviewSource* preview = ctx.state().preview.get();
  auto evidence = capture_frame_evidence(*preview, kInspectionLabel);
  if (!evidence) co_return error_answer(evidence.error());
  const std::uint64_t generation = evidence->source_generation;
  auto unit = ctx.run_work_unit([preview, command = std::string(ctx.command()), rgb = std::move(evidence->rgb),
                                 width = evidence->width, height = evidence->height, native = evidence->native,
                                 generation, roi = *roi, settings = std::move(*settings)]()
                                    -> std::expected<model::RoiEvaluationResult, CommandError> {
    hold_work_unit_until_source_changes(command, *preview->state, generation, *preview->clock);
    if (!native) return evaluate_synthetic_roi(roi);
    return domain::evaluate_brightness_rule(rgb, width, height, roi, settings);
  });
  auto outcome = co_await std::move(unit);
  if (!outcome) co_return error_answer(outcome.error());
  if (!*outcome) co_return error_answer(outcome->error());
  if (auto unchanged = check_frame_source_unchanged(*preview, generation); !unchanged) {
    co_return error_answer(unchanged.error());
  }
  co_return json_answer(records::to_json(**outcome));
}

}  // namespace

void register_roi_commands(HandlerTable& table) { table.add_task("evaluate_roi", evaluate_roi); }

}  // namespace kestrum::app
