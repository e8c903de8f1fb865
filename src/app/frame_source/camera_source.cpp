// Camera source operations: camera command lock first, then the preview state and the
// camera service; the preview state lock is never held while waiting on the capture thread.
#include "app/frame_source/camera_source.hpp"

namespace kestrum::app {

// Runs the camera commands one at a time: each function holds camera_command_lock for its whole
// body while it calls the camera service. Start, stop and control updates also report a source
// change to the preview state, handing it the evidence store and a native flag. Start reports
// after the camera call because the flag depends on its outcome, while stop and control updates
// report before it. Errors of the camera service go back to the caller unchanged.
std::expected<std::vector<model::CameraDescriptor>, model::CommandError> list_cameras_locked(PreviewSource& source) {
  std::lock_guard lock(source.camera_command_lock);
  return source.camera->list_devices();
}

std::expected<std::vector<model::CameraFormat>, model::CommandError> list_camera_formats_locked(
    PreviewSource& source, const std::string& camera_id) {
  std::lock_guard lock(source.camera_command_lock);
  return source.camera->discover_formats(camera_id);
}

std::expected<model::CameraStatus, model::CommandError> start_camera_source(PreviewSource& source,
                                                                            const model::CameraRequest& request) {
  std::lock_guard lock(source.camera_command_lock);
  auto started = source.camera->start(request);
  // Reported for a failed start too, which passes false just as a stop does.
  source.state->begin_source_change(*source.evidence, started.has_value());
  return started;
}

std::expected<model::CameraStatus, model::CommandError> stop_camera_source(PreviewSource& source) {
  std::lock_guard lock(source.camera_command_lock);
  source.state->begin_source_change(*source.evidence, false);
  return source.camera->stop();
}

std::expected<model::CameraControlDescriptor, model::CommandError> apply_camera_control_locked(
    PreviewSource& source, const model::CameraControlUpdate& update) {
  std::lock_guard lock(source.camera_command_lock);
  // The flag is read first and passed back as it was, because a control update changes the
  // generation but not the kind of source.
  const bool native = source.state->read().native;
  source.state->begin_source_change(*source.evidence, native);
  return source.camera->update_control(update);
}

std::expected<std::vector<model::CameraControlDescriptor>, model::CommandError> read_camera_controls_locked(
    PreviewSource& source) {
  std::lock_guard lock(source.camera_command_lock);
  return source.camera->read_controls();
}

}  // namespace kestrum::app
