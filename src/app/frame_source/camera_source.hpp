// The camera source operations of the camera commands: each serializes its camera work with
// the camera command lock, and a start, a stop and every control change attempt start a new
// frame-source generation, so evidence taken before the change is refused after it.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "app/frame_source/preview_source.hpp"

namespace kestrum::app {

std::expected<std::vector<model::CameraDescriptor>, model::CommandError> list_cameras_locked(PreviewSource& source);
std::expected<std::vector<model::CameraFormat>, model::CommandError> list_camera_formats_locked(
    PreviewSource& source, const std::string& camera_id);
std::expected<model::CameraStatus, model::CommandError> start_camera_source(PreviewSource& source,
                                                                            const model::CameraRequest& request);
std::expected<model::CameraStatus, model::CommandError> stop_camera_source(PreviewSource& source);
std::expected<model::CameraControlDescriptor, model::CommandError> apply_camera_control_locked(
    PreviewSource& source, const model::CameraControlUpdate& update);
std::expected<std::vector<model::CameraControlDescriptor>, model::CommandError> read_camera_controls_locked(
    PreviewSource& source);

}  // namespace kestrum::app
