// Automatic measurement commands: each takes the current frame as evidence, hands the analysis
// to the blocking pool and checks the frame-source generation before it answers. They take
// neither the command lock nor the camera command lock; several may run at once. A run and an
// edge preview are one unit each, and run wholly on the blocking pool (see TaskOn).
#include "app/commands/auto_measurement_commands.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/commands/answer_unless_source_changed.hpp"
#include "app/commands/command_families.hpp"
#include "app/dispatch/work_unit_latch.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "domain/auto_measurement/build_repeatability_summary.hpp"
#include "domain/auto_measurement/preview.hpp"
#include "domain/auto_measurement/repeatability.hpp"
#include "domain/auto_measurement/runner.hpp"
#include "records/auto_measurement.hpp"

namespace kestrum::app {
namespace {

namespace am = domain::auto_measurement;
using model::CommandError;

constexpr std::string_view kRunLabel = "running Auto Measurement";
constexpr std::string_view kEdgePreviewLabel = "previewing Auto Measurement edges";
constexpr std::string_view kRepeatabilityLabel = "testing Auto Measurement repeatability";
// This bounds the wait for one sample, not for the whole command. The first sample takes whatever
// frame is there, so ten samples can spend about 18 seconds waiting.
constexpr auto kFreshFrameWait = std::chrono::seconds(2);
constexpr auto kFreshFramePoll = std::chrono::milliseconds(20);

CommandError repeatability_error(const char* code, const char* message) {
  return CommandError::make_recoverable(code, message);
}

// The work unit both measures and writes the JSON, so what is left after the await is the
// generation check and handing the text on.
asio::awaitable<CommandAnswer> run_auto_measurement(const CommandContext& ctx,
                                                    model::AutoMeasurementRunRequest request) {
  PreviewSource* preview = ctx.state().preview.get();
  auto frame = capture_frame_pixels(*preview, kRunLabel);
  if (!frame) co_return error_answer(frame.error());
  // Copied out before the frame is moved into the unit, because the check after the await still
  // needs it.
  const std::uint64_t generation = frame->generation;
  const domain::JobRunner* jobs = &ctx.runtime().engine_jobs();
  // The unit owns the frame, so the pixels that the analysis only borrows stay alive until it
  // ends. It is mutable because the request is moved out of it, which also means it can run only
  // once.
  auto unit = ctx.run_work_unit(
      [preview, jobs, command = std::string(ctx.command()), frame = std::move(*frame),
       request = std::move(request)]() mutable {
        hold_work_unit_until_source_changes(command, *preview->state, frame.generation, *preview->clock);
        return auto_measurement_answer_task(std::move(request), *frame.rgb, frame.width, frame.height, *jobs);
      });
  auto outcome = co_await std::move(unit);
  // The outcome already holds finished JSON, so the encoder returns it unchanged, and moving the
  // outcome avoids copying a long text.
  co_return answer_unless_source_changed(*preview, generation, std::move(outcome),
                                         [](std::string text) { return text; });
}

asio::awaitable<CommandAnswer> preview_auto_measurement_edge(const CommandContext& ctx,
                                                             model::AutoMeasurementEdgePreviewRequest request) {
  PreviewSource* preview = ctx.state().preview.get();
  auto frame = capture_frame_pixels(*preview, kEdgePreviewLabel);
  if (!frame) co_return error_answer(frame.error());
  const std::uint64_t generation = frame->generation;
  auto unit = ctx.run_work_unit(
      [frame = std::move(*frame), tool = std::move(request.tool)] {
        return am::preview_edges(*frame.rgb, frame.width, frame.height, tool);
      });
  auto outcome = co_await std::move(unit);
  // The unit returned a record, not text, so it is encoded here, and only once the source is found
  // unchanged.
  co_return answer_unless_source_changed(*preview, generation, outcome);
}

// Samples are taken strictly one after another: each pass picks a frame, runs one work unit on it
// and awaits the result before the next pass. The coroutine itself only waits and collects.
asio::awaitable<CommandAnswer> run_auto_measurement_repeatability(const CommandContext& ctx,
                                                                  model::AutoMeasurementRepeatabilityRequest request) {
  if (request.runs_requested < kFewestRepeatabilityRuns || request.runs_requested > kMostRepeatabilityRuns) {
    co_return error_answer(
        repeatability_error("repeatability_runs_invalid", "Repeatability requires between 2 and 10 samples."));
  }
  if (!request.tool.enabled) {
    co_return error_answer(repeatability_error(
        "repeatability_tool_disabled", "Enable the selected automatic measurement tool before testing repeatability."));
  }
  PreviewSource* preview = ctx.state().preview.get();
  // Read once, so the choice between live frames and one still frame, and the source text put in
  // the summary, hold for the whole run even if the preview starts or stops meanwhile.
  const bool live = preview->preview_running.load();
  const char* source_text = live ? kLiveFramesSource : kCurrentFrameFallbackSource;
  // Taken before any frame is captured and compared once at the end, so a source change at any
  // point between the samples drops the whole result.
  const std::uint64_t generation = preview->state->generation();

  // Without a running preview no newer frame can be expected, so one frame is captured here and
  // measured again for every sample.
  std::optional<RgbFrameEvidence> still;
  if (!live) {
    auto taken = capture_rgb_frame_evidence(*preview, kRepeatabilityLabel);
    if (!taken) co_return error_answer(taken.error());
    still = std::move(*taken);
  }

  std::vector<model::AutoMeasurementToolResult> samples;
  samples.reserve(request.runs_requested);
  // Empty until the first sample has its frame, so that one accepts any sequence. After that only
  // a larger one counts: with 41 last used, another 41 is polled again and 42 is taken.
  std::optional<std::uint64_t> last_sequence;
  model::Size last_size;
  for (std::uint32_t attempt = 1; attempt <= request.runs_requested; ++attempt) {
    RgbFrameEvidence frame;
    if (still) {
      // Copied, not moved, since later attempts need the same still frame.
      frame = *still;
    } else {
      const auto deadline = preview->clock->steady_now() + kFreshFrameWait;
      for (;;) {
        auto taken = capture_rgb_frame_evidence(*preview, kRepeatabilityLabel);
        if (!taken) co_return error_answer(taken.error());
        if (!last_sequence || taken->sequence > *last_sequence) {
          frame = std::move(*taken);
          break;
        }
        // Tested after the capture, so a fresh frame that arrives during the last pause is still
        // used.
        if (preview->clock->steady_now() >= deadline) {
          co_return error_answer(repeatability_error(
              "repeatability_fresh_frame_timeout",
              "The camera did not produce enough fresh frames for repeatability measurement."));
        }
        // An awaited timer frees the thread between polls, where a sleep would block it.
        asio::steady_timer pause(co_await asio::this_coro::executor);
        pause.expires_after(kFreshFramePoll);
        co_await pause.async_wait(asio::use_awaitable);
      }
    }
    // Sequence and size must be read before the frame is moved into the unit below.
    last_sequence = frame.sequence;
    last_size = model::Size{frame.width, frame.height};

    auto unit = ctx.run_work_unit([sample = repeatability_sample_request(request, attempt),
                                   frame = std::move(frame)]() mutable -> std::optional<model::AutoMeasurementToolResult> {
      auto run = auto_measurement_task(std::move(sample), frame.rgb, frame.width, frame.height);
      // A sample the engine refused only lowers the number of samples.
      if (!run || run->results.empty()) return std::nullopt;
      return std::move(run->results.front());
    });
    auto taken = co_await std::move(unit);
    // Two kinds of failure are kept apart: an error of the unit itself ends the command, while an
    // empty optional is a refused sample and is skipped. With 5 runs requested and 2 refused, the
    // summary gets 3 samples and still the requested count of 5.
    if (!taken) co_return error_answer(taken.error());
    if (*taken) samples.push_back(std::move(**taken));
  }

  // Besides giving a clear error, this guards the samples.back() below, which needs at least one
  // element.
  if (samples.empty()) {
    co_return error_answer(repeatability_error("repeatability_samples_unavailable",
                                               "No Auto Measurement samples could be collected under the current setup."));
  }
  model::AutoMeasurementRepeatabilityResult result;
  result.run_id = request.run_id;
  result.created_at_ms = request.created_at_ms;
  // This is the size of the last frame tried, even if the engine refused that sample.
  result.frame_size = last_size;
  result.summary =
      am::build_repeatability_summary(request.tool, source_text, request.runs_requested, request.created_at_ms, samples);
  result.latest_result = samples.back();
  am::attach_repeatability_summary(result.latest_result, result.summary);
  co_return answer_unless_source_changed(
      *preview, generation, std::expected<model::AutoMeasurementRepeatabilityResult, CommandError>(std::move(result)));
}

}  // namespace

std::expected<model::AutoMeasurementBatchResult, CommandError> auto_measurement_task(
    model::AutoMeasurementRunRequest request, std::span<const std::uint8_t> rgb, std::uint32_t width,
    std::uint32_t height, const domain::JobRunner& jobs) {
  return am::run_enabled_auto_tools(rgb, width, height, std::move(request), jobs);
}

std::expected<std::string, CommandError> auto_measurement_answer_task(model::AutoMeasurementRunRequest request,
                                                                     std::span<const std::uint8_t> rgb,
                                                                     std::uint32_t width, std::uint32_t height,
                                                                     const domain::JobRunner& jobs) {
  // Sized before the request is moved away. Each call of the callback writes only the slot of its
  // own index and the vector is never resized, so results of different tools share no string.
  std::vector<std::string> texts(request.tools.size());
  auto batch = am::run_enabled_auto_tools(rgb, width, height, std::move(request), jobs,
                                          [&texts](std::size_t i, const model::AutoMeasurementToolResult& result) {
                                            texts[i] = records::to_json(result);
                                          });
  if (!batch) return std::unexpected(std::move(batch.error()));
  // The results are the record's last member, so its text without them ends in an empty list,
  // where their texts go, comma-separated, as the writer puts the elements of a list.
  std::vector<model::AutoMeasurementToolResult> results = std::move(batch->results);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly to make the record
  // end in an empty list.
  batch->results.clear();
  constexpr std::string_view kNoResultsEnd = R"("results":[]})";
  std::string text = records::to_json(*batch);
  // If the record's text ends in any other way, splicing would corrupt it, so the results are put
  // back and the whole record is encoded at once.
  if (!text.ends_with(kNoResultsEnd)) {
    batch->results = std::move(results);
    return records::to_json(*batch);
  }
  // Cuts the closing "]}" so that the list is left open for the texts.
  text.resize(text.size() - 2);
  // Room for the separators and the closing two characters, with at most one to spare: a
  // 50-character start and two texts of 10 reserve 74 and use 73.
  std::size_t size = text.size() + results.size() + 2;
  for (std::size_t i = 0; i < results.size(); ++i) size += texts[i].size();
  text.reserve(size);
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i > 0) text += ',';
    text += texts[i];
  }
  text += "]}";
  return text;
}

// Attempts count from 1, as 0 would wrap the offset below. Run "r7" created at 1000 gives attempt
// 3 the id "r7-sample-3" and the time 1002.
model::AutoMeasurementRunRequest repeatability_sample_request(const model::AutoMeasurementRepeatabilityRequest& request,
                                                              std::uint32_t attempt) {
  model::AutoMeasurementRunRequest sample;
  sample.run_id = request.run_id + "-sample-" + std::to_string(attempt);
  const std::uint64_t offset = attempt - 1;
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  // Compared by subtraction, which cannot wrap, so a time near the largest value stops there
  // instead of overflowing to a small one.
  sample.created_at_ms = request.created_at_ms > kLargest - offset ? kLargest : request.created_at_ms + offset;
  sample.tools = {request.tool};
  sample.calibration = request.calibration;
  return sample;
}

// The repeatability row is not put wholly on the blocking pool like the other two, because it
// awaits timers between its units and would otherwise not be a single piece of work.
std::vector<CommandRow> auto_measurement_command_rows() {
  using enum CommandLock;
  return {
      on_blocking_pool(task_command(
          "run_auto_measurement", none,
          {{"auto_measurement_task_failed", "The Auto Measurement task stopped unexpectedly: "}},
          arguments(argument<model::AutoMeasurementRunRequest>("request")), run_auto_measurement)),
      on_blocking_pool(task_command(
          "preview_auto_measurement_edge", none,
          {{"auto_measurement_edge_preview_task_failed", "The Edge Preview task stopped unexpectedly: "}},
          arguments(argument<model::AutoMeasurementEdgePreviewRequest>("request")), preview_auto_measurement_edge)),
      task_command("run_auto_measurement_repeatability", none,
                   {{"auto_measurement_repeatability_task_failed", "A Repeatability sample stopped unexpectedly: "}},
                   arguments(argument<model::AutoMeasurementRepeatabilityRequest>("request")),
                   run_auto_measurement_repeatability),
  };
}

}  // namespace kestrum::app
