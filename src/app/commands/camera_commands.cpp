// Camera source and control commands. Each does its camera work on the blocking pool (where
// the camera command lock is taken), after the asynchronous command lock where its row says
// so, and answers the camera's record or its error.
#include <chrono>

#include "app/commands/command_families.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/frame_source/camera_source.hpp"
#include "application/batches/batch_workspace.hpp"
#include "application/camera/channel.hpp"
#include "records/camera.hpp"

namespace kestrum::app {
namespace {
using model::CommandError;

// The timeout message in `initialize_camera_access` spells out 30 seconds itself, so a new value
// here needs a new text there.
constexpr auto kCameraAccessWait = std::chrono::seconds(30);

constexpr TaskFailure kCameraFailure{"camera_task_failed", "The camera task stopped unexpectedly: "};
constexpr TaskFailure kCameraPermissionFailure{"camera_permission_task_failed",
                                               "The camera permission task stopped unexpectedly: "};

// The access request is posted to the event loop, while the wait for its answer runs as a work
// unit. A channel joins the two, and the coroutine stays suspended in between.
asio::awaitable<CommandAnswer> initialize_camera_access(const CommandContext& ctx) {
  auto camera = ctx.state().preview->camera;
  // Access that is already granted answers at once, with no request posted and no channel made.
  if (camera->has_camera_access()) co_return json_answer("true");

  using Outcome = std::expected<bool, model::CommandError>;
  // One slot is enough, since a request yields a single outcome. The sender can leave it there
  // without waiting for the receiver to be ready.
  auto [sender, receiver] = application::make_channel<Outcome>(1);
  // The posted function and the access callback both need the one sender, and the callback may run
  // after the posted function has returned, so they share its ownership.
  auto shared_sender = std::make_shared<application::Sender<Outcome>>(std::move(sender));
  bool posted = ctx.application().post_to_event_loop([camera, shared_sender] {
    auto requested = camera->request_access([shared_sender](bool granted) {
      shared_sender->try_send(Outcome(granted));
      // The arrow reaches the Sender's own reset and not that of the shared_ptr, so it takes
      // effect for both holders.
      shared_sender->reset();
    });
    // A request that fails at once sends its error through the same channel; otherwise the waiting
    // unit would sit out the whole 30 seconds and report a timeout in place of the real reason.
    if (!requested) {
      shared_sender->try_send(Outcome(std::unexpected(requested.error())));
      shared_sender->reset();
    }
  });
  // Without a posted request nothing would ever send an outcome, so the command must answer here
  // and not go on to the wait.
  if (!posted) {
    co_return error_answer(CommandError::make_unrecoverable(
        "camera_permission_dispatch_failed",
        "Unable to request camera access on the main thread: the event loop is not running"));
  }
  auto shared_receiver = std::make_shared<application::Receiver<Outcome>>(std::move(receiver));
  auto unit = ctx.run_work_unit([shared_receiver] { return shared_receiver->receive_for(kCameraAccessWait); });
  auto waited = co_await std::move(unit);
  // Three layers are peeled off in turn: the failure of the work unit, a receive that ended
  // without an outcome, and last the camera's own outcome.
  if (!waited) co_return error_answer(waited.error());
  if (auto* failure = std::get_if<application::ReceiveFailure>(&*waited)) {
    co_return error_answer(CommandError::make_recoverable(
        "camera_permission_timeout", std::string("Camera permission did not resolve within 30 seconds: ") +
                                         application::receive_failure_text(*failure)));
  }
  const Outcome& outcome = std::get<Outcome>(*waited);
  if (!outcome) co_return error_answer(std::move(outcome.error()));
  // A refused permission is a normal answer of false; only a request that could not be carried out
  // is an error.
  co_return json_answer(*outcome ? "true" : "false");
}

asio::awaitable<CommandAnswer> list_cameras(const CommandContext& ctx) {
  // The unit borrows the preview through a raw pointer, as the other camera units below do, so the
  // application state must outlive any unit still running.
  PreviewSource* preview = ctx.state().preview.get();
  auto unit = ctx.run_work_unit([preview] { return list_cameras_locked(*preview); });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

asio::awaitable<CommandAnswer> list_camera_formats(const CommandContext& ctx, std::string camera_id) {
  PreviewSource* preview = ctx.state().preview.get();
  auto unit = ctx.run_work_unit(
      [preview, id = std::move(camera_id)] { return list_camera_formats_locked(*preview, id); });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

asio::awaitable<CommandAnswer> start_camera(const CommandContext& ctx, model::CameraRequest request) {
  co_await ctx.acquire_command_lock();
  PreviewSource* preview = ctx.state().preview.get();
  auto unit = ctx.run_work_unit(
      [preview, request = std::move(request)] { return start_camera_source(*preview, request); });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

// Both `stop_camera` and `use_synthetic_source`: the preview goes back to the synthetic
// source and the camera stops.
asio::awaitable<CommandAnswer> stop_camera(const CommandContext& ctx) {
  co_await ctx.acquire_command_lock();
  PreviewSource* preview = ctx.state().preview.get();
  auto unit = ctx.run_work_unit([preview] { return stop_camera_source(*preview); });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

asio::awaitable<CommandAnswer> list_camera_controls(const CommandContext& ctx) {
  // Deliberately outside the camera command lock: reading changes nothing, and the camera
  // service and its capture thread already serialize the requests they receive.
  auto camera = ctx.state().preview->camera;
  auto unit = ctx.run_work_unit([camera] { return camera->read_controls(); });
  auto outcome = co_await std::move(unit);
  co_return encode_outcome(outcome);
}

// The order matters: the command lock, then the Batch question, then the pending count, then the
// camera work. A refusal for an active Batch returns before the count is raised.
asio::awaitable<CommandAnswer> set_camera_control(const CommandContext& ctx, model::CameraControlUpdate update) {
  co_await ctx.acquire_command_lock();
  {
    // The Batch question is asked and its lock released before any camera work.
    auto& batch = *ctx.state().batch_workspace;
    // A unique_lock allows the early unlock below. The answer stays good afterwards because this
    // command still holds the asynchronous command lock, which `start_batch` must also acquire
    // before it can start a Batch.
    std::unique_lock guard(batch.mutex);
    auto active = application::active_batch_id_for_workflow(batch.workspace);
    guard.unlock();
    if (!active) co_return error_answer(active.error());
    if (*active) {
      co_return error_answer(CommandError::make_recoverable(
          "camera_control_batch_active", "End the active Batch before changing camera controls."));
    }
  }
  PreviewSource* preview = ctx.state().preview.get();
  // Raised before the unit is queued, so the change already counts as pending while it waits for a
  // pool thread. It is a counter and not a flag, so overlapping changes would not clear each
  // other.
  preview->pending_camera_controls.fetch_add(1);
  auto unit = ctx.run_work_unit(
      [preview, update = std::move(update)] { return apply_camera_control_locked(*preview, update); });
  auto outcome = co_await std::move(unit);
  // Lowered before the outcome is looked at, so a camera error brings the count down just as a
  // success does.
  preview->pending_camera_controls.fetch_sub(1);
  co_return encode_outcome(outcome);
}

}  // namespace

std::vector<CommandRow> camera_command_rows() {
  using enum CommandLock;
  // The `held` rows are the ones that change the source or a control; the listing rows and the
  // access request take no command lock and can be answered while another command holds it.
  return {
      task_command("initialize_camera_access", none, {kCameraPermissionFailure}, arguments(),
                   initialize_camera_access),
      task_command("list_cameras", none, {kCameraFailure}, arguments(), list_cameras),
      task_command("list_camera_formats", none, {kCameraFailure}, arguments(argument<std::string>("cameraId")),
                   list_camera_formats),
      task_command("start_camera", held, {kCameraFailure}, arguments(argument<model::CameraRequest>("request")),
                   start_camera),
      task_command("stop_camera", held, {kCameraFailure}, arguments(), stop_camera),
      task_command("use_synthetic_source", held, {kCameraFailure}, arguments(), stop_camera),
      task_command("list_camera_controls", none, {kCameraFailure}, arguments(), list_camera_controls),
      task_command("set_camera_control", held, {kCameraFailure},
                   arguments(argument<model::CameraControlUpdate>("update")), set_camera_control),
  };
}

}  // namespace kestrum::app
