// Camera source and control commands. Each decodes its argument, waits for the asynchronous
// command lock where the table says so, does its camera work on the blocking pool (where the
// camera command lock is taken) and answers the camera's record or its error.
#include <chrono>

#include "app/dispatch/command_handlers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/frame_source/camera_source.hpp"
#include "application/camera/channel.hpp"
#include "records/camera.hpp"

namespace kestrum::app {
namespace {

using camera_backend::CameraError;
using model::CommandError;

constexpr auto kCameraAccessWait = std::chrono::seconds(30);

// Both names switch the preview to the synthetic source and stop the camera.
asio::awaitable<CommandAnswer> run_camera_source_task(const CommandContext& ctx) {
  co_await ctx.acquire_command_lock();
  PreviewSource* preview = ctx.state().preview.get();
  auto unit = ctx.run_work_unit([preview] { return stop_camera_source(*preview); });
  auto outcome = settle(co_await std::move(unit));
  co_return encode_outcome(outcome);
}

asio::awaitable<CommandAnswer> initialize_camera_access(const CommandContext& ctx) {
  auto camera = ctx.state().preview->camera;
  if (camera->has_camera_access()) co_return json_answer("true");

  using Outcome = std::expected<bool, CameraError>;
  auto [sender, receiver] = application::make_channel<Outcome>(1);
  auto shared_sender = std::make_shared<application::Sender<Outcome>>(std::move(sender));
  bool posted = ctx.application().post_to_event_loop([camera, shared_sender] {
    auto requested = camera->request_access([shared_sender](bool granted) {
      shared_sender->try_send(Outcome(granted));
      shared_sender->reset();
    });
    if (!requested) {
      shared_sender->try_send(Outcome(std::unexpected(requested.error())));
      shared_sender->reset();
    }
  });
  if (!posted) {
    co_return error_answer(CommandError::make_unrecoverable(
        "camera_permission_dispatch_failed",
        "Unable to request camera access on the main thread: the event loop is not running"));
  }
  auto shared_receiver = std::make_shared<application::Receiver<Outcome>>(std::move(receiver));
  auto unit = ctx.run_work_unit([shared_receiver] { return shared_receiver->receive_for(kCameraAccessWait); });
  auto waited = co_await std::move(unit);
  if (!waited) co_return error_answer(waited.error());
  if (auto* failure = std::get_if<application::ReceiveFailure>(&*waited)) {
    co_return error_answer(CommandError::make_recoverable(
        "camera_permission_timeout", std::string("Camera permission did not resolve within 30 seconds: ") +
                                         application::receive_failure_text(*failure)));
  }
  const Outcome& outcome = std::get<Outcome>(*waited);
  if (!outcome) co_return error_answer(outcome.error().to_command_error());
  co_return json_answer(*outcome ? "true" : "false");
}

}  // namespace

void register_camera_commands(HandlerTable& table) {
  table.add_task("initialize_camera_access", initialize_camera_access);

  table.add_task("list_cameras", [](const CommandContext& ctx) -> asio::awaitable<CommandAnswer> {
    PreviewSource* preview = ctx.state().preview.get();
    auto unit = ctx.run_work_unit([preview] { return list_cameras_locked(*preview); });
    auto outcome = settle(co_await std::move(unit));
    co_return encode_outcome(outcome);
  });

  table.add_task("list_camera_formats", [](const CommandContext& ctx) -> asio::awaitable<CommandAnswer> {
    auto camera_id = ctx.argument<std::string>("cameraId");
    if (!camera_id) co_return camera_id.error();
    PreviewSource* preview = ctx.state().preview.get();
    auto unit = ctx.run_work_unit(
        [preview, id = std::move(*camera_id)] { return list_camera_formats_locked(*preview, id); });
    auto outcome = settle(co_await std::move(unit));
    co_return encode_outcome(outcome);
  });

  table.add_task("start_camera", [](const CommandContext& ctx) -> asio::awaitable<CommandAnswer> {
    auto request = ctx.argument<model::CameraRequest>("request");
    if (!request) co_return request.error();
    co_await ctx.acquire_command_lock();
    PreviewSource* preview = ctx.state().preview.get();
    auto unit = ctx.run_work_unit(
        [preview, request = std::move(*request)] { return start_camera_source(*preview, request); });
    auto outcome = settle(co_await std::move(unit));
    co_return encode_outcome(outcome);
  });

  table.add_task("stop_camera", run_camera_source_task);
  table.add_task("use_synthetic_source", run_camera_source_task);

  table.add_task("list_camera_controls", [](const CommandContext& ctx) -> asio::awaitable<CommandAnswer> {
    // Deliberately outside the camera command lock: reading changes nothing, and the camera
    // service and its capture thread already serialize the requests they receive.
    auto camera = ctx.state().preview->camera;
    auto unit = ctx.run_work_unit([camera] { return camera->read_controls(); });
    auto outcome = settle(co_await std::move(unit));
    co_return encode_outcome(outcome);
  });

  table.add_task("set_camera_control", [](const CommandContext& ctx) -> asio::awaitable<CommandAnswer> {
    auto update = ctx.argument<model::CameraControlUpdate>("update");
    if (!update) co_return update.error();
    co_await ctx.acquire_command_lock();
    {
      // The Batch question is asked and its lock released before any camera work.
      auto& batch = *ctx.state().batch_workspace;
      std::unique_lock guard(batch.mutex);
      auto active = batch.workspace.active_batch_id_for_workflow();
      guard.unlock();
      if (!active) co_return error_answer(active.error());
      if (*active) {
        co_return error_answer(CommandError::make_recoverable(
            "camera_control_batch_active", "End the active Batch before changing camera controls."));
      }
    }
    PreviewSource* preview = ctx.state().preview.get();
    preview->pending_camera_controls.fetch_add(1);
    auto unit = ctx.run_work_unit(
        [preview, update = std::move(*update)] { return apply_camera_control_locked(*preview, update); });
    auto outcome = settle(co_await std::move(unit));
    preview->pending_camera_controls.fetch_sub(1);
    co_return encode_outcome(outcome);
  });
}

}  // namespace kestrum::app
