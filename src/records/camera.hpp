// The camera and status records as the record engine reads and writes them: cameras, modes
// and controls, the camera status (every optional member written, null when absent), the
// system status, the preview running state, the snapshot receipt, and the two argument
// records of the camera commands (`sourceFormat` of a camera request defaults to "MJPEG").
#pragma once

#include <tuple>

#include "model/camera.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

template <>
struct Describe<model::CameraDescriptor> {
  using T = model::CameraDescriptor;
  static constexpr std::string_view name = "CameraDescriptor";
  static constexpr auto members =
      std::tuple{required("id", &T::id), required("hardwareId", &T::hardware_id), required("name", &T::name),
                 required("description", &T::description), required("backend", &T::backend)};
};

template <>
struct Describe<model::CameraFormat> {
  using T = model::CameraFormat;
  static constexpr std::string_view name = "CameraFormat";
  static constexpr auto members = std::tuple{required("width", &T::width), required("height", &T::height),
                                             required("fps", &T::fps), required("sourceFormat", &T::source_format)};
};

template <>
struct Describe<model::CameraControlDescriptor> {
  using T = model::CameraControlDescriptor;
  static constexpr std::string_view name = "CameraControlDescriptor";
  static constexpr auto members = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      required("scope", &T::scope),
      required("valueKind", &T::value_kind),
      required("value", &T::value),
      required("minimum", &T::minimum),
      required("maximum", &T::maximum),
      required("step", &T::step),
      required("bounded", &T::bounded),
      required("defaultValue", &T::default_value),
      required("readOnly", &T::read_only),
      none_able("readOnlyReason", &T::read_only_reason),
      required("automatic", &T::automatic),
      required("allowedValues", &T::allowed_values)};
};

template <>
struct Describe<model::CameraControlUpdate> {
  using T = model::CameraControlUpdate;
  static constexpr std::string_view name = "CameraControlUpdate";
  static constexpr auto members = std::tuple{required("id", &T::id), required("value", &T::value)};
};

template <>
struct Describe<model::CameraRequest> {
  using T = model::CameraRequest;
  static constexpr std::string_view name = "CameraRequest";
  static constexpr auto members =
      std::tuple{required("cameraId", &T::camera_id), required("width", &T::width), required("height", &T::height),
                 required("fps", &T::fps), defaulted("sourceFormat", &T::source_format, model::kDefaultSourceFormat)};
};

template <>
struct Describe<model::CameraStatus> {
  using T = model::CameraStatus;
  static constexpr std::string_view name = "CameraStatus";
  static constexpr auto members = std::tuple{
      required("lifecycle", &T::lifecycle),
      none_able("activeCamera", &T::active_camera),
      none_able("requestedSize", &T::requested_size),
      none_able("requestedFps", &T::requested_fps),
      none_able("negotiatedSize", &T::negotiated_size),
      none_able("negotiatedFps", &T::negotiated_fps),
      none_able("sourceFormat", &T::source_format),
      required("sequence", &T::sequence),
      none_able("lastFrameAtMs", &T::last_frame_at_ms),
      none_able("measuredFps", &T::measured_fps),
      none_able("lastError", &T::last_error)};
};

template <>
struct Describe<model::SystemStatus> {
  using T = model::SystemStatus;
  static constexpr std::string_view name = "SystemStatus";
  static constexpr auto members =
      std::tuple{required("appVersion", &T::app_version), required("frameSource", &T::frame_source),
                 required("frameWidth", &T::frame_width), required("frameHeight", &T::frame_height),
                 required("targetFps", &T::target_fps), required("transport", &T::transport)};
};

template <>
struct Describe<model::PreviewRunningState> {
  using T = model::PreviewRunningState;
  static constexpr std::string_view name = "PreviewRunningState";
  static constexpr auto members =
      std::tuple{required("running", &T::running), required("lastSequence", &T::last_sequence)};
};

template <>
struct Describe<model::SnapshotReceipt> {
  using T = model::SnapshotReceipt;
  static constexpr std::string_view name = "SnapshotReceipt";
  static constexpr auto members =
      std::tuple{required("path", &T::path), required("filename", &T::filename), required("size", &T::size),
                 required("sequence", &T::sequence), required("capturedAtMs", &T::captured_at_ms),
                 required("sourceFormat", &T::source_format)};
};

}  // namespace kestrum::records
