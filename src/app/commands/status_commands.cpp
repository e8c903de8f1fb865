// Quick commands the interface polls: camera status, preview frame, the preview pause
// switch and the system status.
#include "app/commands/command_families.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "app/frame_source/preview_frame.hpp"
#include "records/camera.hpp"
#include "base/package_record.hpp"

namespace kestrum::app {
namespace {

// These three values describe the synthetic source, and also fill in whatever a native camera has
// not negotiated yet.
constexpr std::uint32_t kDefaultFrameWidth = 1280;
constexpr std::uint32_t kDefaultFrameHeight = 720;
constexpr std::uint32_t kDefaultTargetFps = 12;

model::SystemStatus build_system_status(const PreviewSource& preview) {
  // Read once, so the reported source kind and the choice of size and rate below agree within one
  // answer.
  const bool native = preview.state->read().native;
  model::SystemStatus status;
  status.app_version = base::kProductVersion;
  status.frame_source = native ? model::FrameSourceKind::NativeCamera : model::FrameSourceKind::Synthetic;
  status.frame_width = kDefaultFrameWidth;
  status.frame_height = kDefaultFrameHeight;
  status.target_fps = kDefaultTargetFps;
  status.transport = "binary-ipc";
  if (native) {
    // Read after the preview state lock is released; the next poll corrects a race.
    model::CameraStatus camera = preview.camera->status();
    // Size and rate are tested separately, so an answer can mix both origins: a camera with
    // 1920x1080 negotiated but no rate is reported as 1920x1080 at 12.
    if (camera.negotiated_size) {
      status.frame_width = camera.negotiated_size->width;
      status.frame_height = camera.negotiated_size->height;
    }
    if (camera.negotiated_fps) status.target_fps = *camera.negotiated_fps;
  }
  return status;
}

// Asks the camera whichever source is active, so it answers during synthetic preview too.
CommandAnswer get_camera_status(const CommandContext& ctx) {
  return json_answer(records::to_json(ctx.state().preview->camera->status()));
}

CommandAnswer get_preview_frame(const CommandContext& ctx) {
  auto packet = serve_preview_frame(*ctx.state().preview);
  if (!packet) return error_answer(packet.error());
  // The string is only a container for raw bytes here. The iterator pair keeps zero bytes, and the
  // bytes kind sets this answer apart from the JSON ones.
  return CommandAnswer{CommandAnswer::Kind::bytes, std::string(packet->begin(), packet->end())};
}

CommandAnswer set_preview_running(const CommandContext& ctx, bool running) {
  PreviewSource& preview = *ctx.state().preview;
  // Stored before the sequence is read, so the answered number is taken after the switch.
  // Repeating the same value is harmless.
  preview.preview_running.store(running);
  model::PreviewRunningState state{running, current_preview_sequence(preview)};
  return json_answer(records::to_json(state));
}

CommandAnswer get_system_status(const CommandContext& ctx) {
  return json_answer(records::to_json(build_system_status(*ctx.state().preview)));
}

}  // namespace

// These handlers return their answer directly instead of awaiting a work unit, and none takes the
// command lock itself.
std::vector<CommandRow> status_command_rows() {
  return {
      quick_command("get_camera_status", arguments(), get_camera_status),
      quick_command("get_preview_frame", arguments(), get_preview_frame),
      quick_command("set_preview_running", arguments(argument<bool>("running")), set_preview_running),
      quick_command("get_system_status", arguments(), get_system_status),
  };
}

}  // namespace kestrum::app
