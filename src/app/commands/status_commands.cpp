// Quick commands the interface polls: camera status, preview frame, the preview pause
// switch and the system status; and the two picker roots and the manual opener, which need
// no more than the state and the shell's paths.
#include "app/dispatch/command_handlers.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/dispatch/json_text.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "app/frame_source/preview_frame.hpp"
#include "records/camera.hpp"
#include "base/version.hpp"

namespace kestrum::app {
namespace {

constexpr std::uint32_t kDefaultFrameWidth = 1280;
constexpr std::uint32_t kDefaultFrameHeight = 720;
constexpr std::uint32_t kDefaultTargetFps = 12;

model::SystemStatus build_system_status(const PreviewSource& preview) {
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
    if (camera.negotiated_size) {
      status.frame_width = camera.negotiated_size->width;
      status.frame_height = camera.negotiated_size->height;
    }
    if (camera.negotiated_fps) status.target_fps = *camera.negotiated_fps;
  }
  return status;
}

}  // namespace

void register_status_commands(HandlerTable& table) {
  table.add_quick("get_camera_status", [](const CommandContext& ctx) {
    return json_answer(records::to_json(ctx.state().preview->camera->status()));
  });

  table.add_quick("get_preview_frame", [](const CommandContext& ctx) {
    auto packet = serve_preview_frame(*ctx.state().preview);
    if (!packet) return error_answer(packet.error());
    return CommandAnswer{CommandAnswer::Kind::bytes, std::string(packet->begin(), packet->end())};
  });

  table.add_quick("set_preview_running", [](const CommandContext& ctx) {
    auto running = ctx.argument<bool>("running");
    if (!running) return running.error();
    PreviewSource& preview = *ctx.state().preview;
    preview.preview_running.store(*running);
    model::PreviewRunningState state{*running, current_preview_sequence(preview)};
    return json_answer(records::to_json(state));
  });

  table.add_quick("get_system_status", [](const CommandContext& ctx) {
    return json_answer(records::to_json(build_system_status(*ctx.state().preview)));
  });

  table.add_quick("recipe_file_picker_root", [](const CommandContext& ctx) {
    return json_answer(quote_json(ctx.state().recipes_root.string()));
  });

  table.add_quick("project_file_picker_root", [](const CommandContext& ctx) {
    return json_answer(quote_json(ctx.state().projects_root.string()));
  });

  table.add_quick("open_user_manual", [](const CommandContext& ctx) {
    auto opened = open_bundled_manual(ctx.application().resource_dir());
    if (!opened) return error_answer(opened.error());
    return json_answer("null");
  });
}

}  // namespace kestrum::app
