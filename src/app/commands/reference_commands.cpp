// Reference capture and reference inspection on the current frame. The capture stores the
// frame's own JPEG with the operator's ROIs as a new reference, under the preview state lock
// from its generation check to the end of the write: a source or control change either comes
// first and refuses the capture, or waits until the reference is committed. The inspection
// compares the frame with a stored reference off the lock and keeps the result with both
// images for its report, only while the frame source is still the frame's.
#include "app/commands/command_families.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/dispatch/work_unit_latch.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "application/references/create_reference_asset.hpp"
#include "application/references/load_reference_asset.hpp"
#include "domain/reference_inspection/run_reference_inspection.hpp"
#include "platform/uuid.hpp"
#include "records/inspection.hpp"
#include "records/inspection_definition.hpp"
#include "records/reference.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

constexpr std::string_view kCaptureLabel = "capturing a reference";
constexpr std::string_view kInspectionLabel = "running reference inspection";

model::CommandError capture_source_changed_error() {
  return {"frame_source_changed", "The frame source changed before the reference could be committed."};
}

CommandError reference_frame_mismatch_error(const model::Size& reference, std::uint32_t width, std::uint32_t height) {
  return CommandError::make_recoverable(
      "reference_frame_mismatch", "Reference is " + std::to_string(reference.width) + " × " +
                                      std::to_string(reference.height) + ", but the current frame is " +
                                      std::to_string(width) + " × " + std::to_string(height) + ".");
}

asio::awaitable<CommandAnswer> capture_reference(const CommandContext& ctx, model::ReferenceCaptureRequest request) {
  PreviewSource* preview = ctx.state().preview.get();
  auto evidence = capture_frame_evidence(*preview, kCaptureLabel);
  if (!evidence) co_return error_answer(evidence.error());
  const std::uint64_t generation = evidence->source_generation;
  // The reference records the source that made its image, never the name the page sent.
  application::ReferenceCapture capture{std::move(evidence->camera_name), std::move(request.requested_resolution),
                                        std::move(request.rois), evidence->width, evidence->height,
                                        std::move(evidence->jpeg)};
  { auto released = std::move(evidence->rgb); }  // the pixels are not needed

  auto unit = ctx.run_work_unit([state = preview->state, store = ctx.state().reference_library,
                                 clock = preview->clock, command = std::string(ctx.command()), generation,
                                 capture = std::move(capture)]() {
    hold_work_unit_until_source_changes(command, *state, generation, *clock);
    return state->with_lock(
        [&](PreviewState::Snapshot now) -> std::expected<model::ReferenceAsset, model::CommandError> {
          if (now.generation != generation) return std::unexpected(capture_source_changed_error());
          return application::create_reference_asset(capture, *store);
        });
  });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

// What the inspection's work unit hands back: the result and both frames, moved.
struct InspectionOutcome {
  model::ReferenceInspectionResult result;
  std::vector<std::uint8_t> frame_rgb;
  std::vector<std::uint8_t> reference_rgb;
};

asio::awaitable<CommandAnswer> inspect_reference(const CommandContext& ctx,
                                                 model::ReferenceInspectionRequest request) {
  PreviewSource* preview = ctx.state().preview.get();
  auto evidence = capture_frame_evidence(*preview, kInspectionLabel);
  if (!evidence) co_return error_answer(evidence.error());
  const std::uint32_t width = evidence->width;
  const std::uint32_t height = evidence->height;
  const std::uint64_t generation = evidence->source_generation;
  if (request.reference.frame_size.width != width || request.reference.frame_size.height != height) {
    co_return error_answer(reference_frame_mismatch_error(request.reference.frame_size, width, height));
  }
  const std::string context_id = platform::uuid_simple_hex(ctx.state().ports.durable.uuids.new_v4());
  model::ReferenceAsset kept_reference = request.reference;

  auto unit = ctx.run_work_unit([state = preview->state, store = ctx.state().reference_library,
                                 clock = preview->clock, command = std::string(ctx.command()), generation,
                                 rgb = std::move(evidence->rgb), width, height, context_id,
                                 request = std::move(request)]() mutable
                                    -> std::expected<InspectionOutcome, CommandError> {
    hold_work_unit_until_source_changes(command, *state, generation, *clock);
    auto loaded = application::load_reference_asset(*store, request.reference);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    auto result = domain::run_reference_inspection(loaded->rgb, rgb, width, height, request.rois, request.comparison,
                                                   request.alignment);
    if (!result) return std::unexpected(std::move(result.error()));
    result->evidence_context_id = context_id;
    result->reference_id = request.reference.id;
    return InspectionOutcome{std::move(*result), std::move(rgb), std::move(loaded->rgb)};
  });
  { auto released = std::move(evidence->jpeg); }  // nor is the JPEG here
  auto outcome = co_await std::move(unit);
  if (!outcome) co_return error_answer(outcome.error());

  const bool kept = preview->state->with_lock([&](PreviewState::Snapshot now) {
    if (now.generation != generation) return false;
    RecentInspectionResults& recent = *ctx.state().recent_inspection_results;
    std::lock_guard store_lock(recent.mutex());
    recent.push(RecentInspectionResults::Entry{context_id, outcome->result, std::move(outcome->frame_rgb),
                                               std::move(kept_reference), std::move(outcome->reference_rgb),
                                               model::Size{width, height}});
    return true;
  });
  if (!kept) co_return error_answer(frame_source_changed_error());
  co_return json_answer(records::to_json(outcome->result));
}

}  // namespace

std::vector<CommandRow> reference_command_rows() {
  using enum CommandLock;
  return {
      task_command("capture_reference", none,
                   {{"reference_task_failed", "The reference task stopped unexpectedly: "}},
                   arguments(argument<model::ReferenceCaptureRequest>("request")), capture_reference),
      task_command("inspect_reference", none,
                   {{"reference_inspection_task_failed", "The reference inspection task stopped unexpectedly: "}},
                   arguments(argument<model::ReferenceInspectionRequest>("request")), inspect_reference),
  };
}

}  // namespace kestrum::app
