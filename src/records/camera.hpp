// The JSON forms of the camera and status records: cameras, modes, controls, the camera
// status, the system status, the preview running state and the snapshot receipt (written
// only, every member, none as null), and the two argument records of the camera commands
// (read only; an absent `sourceFormat` reads as "MJPEG", null is refused).
//
// Usage: std::string text = records::write_camera_status_json(service.status());
//        auto request = records::camera_request_from_borrowed_value(args["request"]);
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "model/camera.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

// Ties the fields of the camera and status records to their JSON names, from which the record
// engine derives the readers and writers. The order inside a MemberList matters too: the text
// writers emit keys in that order, and a record given as an array is read by position in it. The
// extern declarations keep that derived code from being compiled again in including files, and the
// functions at the end are the entry points the commands call.
template <>
struct Describe<model::CameraDescriptor> {
  using R = model::CameraDescriptor;
  // The name appears only in refusal texts, as "struct CameraDescriptor"; changing it alters those
  // messages but not the JSON.
  static constexpr std::string_view name = "CameraDescriptor";
  static constexpr auto members =
      MemberList{required("id", &R::id), required("hardwareId", &R::hardware_id), required("name", &R::name),
                 required("description", &R::description), required("backend", &R::backend)};
};

template <>
struct Describe<model::CameraFormat> {
  using R = model::CameraFormat;
  static constexpr std::string_view name = "CameraFormat";
  // Here sourceFormat is required, while CameraRequest gives it a default, so the engine would
  // refuse a mode that lacks it.
  static constexpr auto members = MemberList{required("width", &R::width), required("height", &R::height),
                                             required("fps", &R::fps), required("sourceFormat", &R::source_format)};
};

template <>
struct Describe<model::CameraControlDescriptor> {
  using R = model::CameraControlDescriptor;
  static constexpr std::string_view name = "CameraControlDescriptor";
  // readOnlyReason is the one member declared none_able. It lacks omit_when_absent(), so an empty
  // reason is written as null and the object keeps its fourteen keys for every control.
  static constexpr auto members = MemberList{
      required("id", &R::id),
      required("name", &R::name),
      required("scope", &R::scope),
      required("valueKind", &R::value_kind),
      required("value", &R::value),
      required("minimum", &R::minimum),
      required("maximum", &R::maximum),
      required("step", &R::step),
      required("bounded", &R::bounded),
      required("defaultValue", &R::default_value),
      required("readOnly", &R::read_only),
      none_able("readOnlyReason", &R::read_only_reason),
      required("automatic", &R::automatic),
      required("allowedValues", &R::allowed_values)};
};

template <>
struct Describe<model::CameraControlUpdate> {
  using R = model::CameraControlUpdate;
  static constexpr std::string_view name = "CameraControlUpdate";
  // Neither member has a default, so an update that leaves one out is refused as a missing field,
  // the first one absent in this order being named. Keys not listed here are skipped without an
  // error.
  static constexpr auto members = MemberList{required("id", &R::id), required("value", &R::value)};
};

template <>
struct Describe<model::CameraRequest> {
  using R = model::CameraRequest;
  static constexpr std::string_view name = "CameraRequest";
  // The defaulted member stands last so that the array form can leave it off: four elements take
  // the default source format, three are refused because fps has no default, and six because one
  // is left over.
  static constexpr auto members =
      MemberList{required("cameraId", &R::camera_id), required("width", &R::width), required("height", &R::height),
                 required("fps", &R::fps), defaulted("sourceFormat", &R::source_format, model::kDefaultSourceFormat)};
};

template <>
struct Describe<model::CameraStatus> {
  using R = model::CameraStatus;
  static constexpr std::string_view name = "CameraStatus";
  // Nine of the eleven members may be empty and are then written as null, so a reader of the
  // status can count on every key being there. Adding omit_when_absent() to one would drop its key
  // instead.
  static constexpr auto members = MemberList{
      required("lifecycle", &R::lifecycle),
      none_able("activeCamera", &R::active_camera),
      none_able("requestedSize", &R::requested_size),
      none_able("requestedFps", &R::requested_fps),
      none_able("negotiatedSize", &R::negotiated_size),
      none_able("negotiatedFps", &R::negotiated_fps),
      none_able("sourceFormat", &R::source_format),
      required("sequence", &R::sequence),
      none_able("lastFrameAtMs", &R::last_frame_at_ms),
      none_able("measuredFps", &R::measured_fps),
      none_able("lastError", &R::last_error)};
};

template <>
struct Describe<model::SystemStatus> {
  using R = model::SystemStatus;
  static constexpr std::string_view name = "SystemStatus";
  static constexpr auto members =
      MemberList{required("appVersion", &R::app_version), required("frameSource", &R::frame_source),
                 required("frameWidth", &R::frame_width),  required("frameHeight", &R::frame_height),
                 required("targetFps", &R::target_fps),    required("transport", &R::transport)};
};

template <>
struct Describe<model::PreviewRunningState> {
  using R = model::PreviewRunningState;
  static constexpr std::string_view name = "PreviewRunningState";
  // Each name is bound to its field by a member pointer, so the JSON order is set by this list and
  // not by the field order of the struct.
  static constexpr auto members = MemberList{required("running", &R::running), required("lastSequence", &R::last_sequence)};
};

template <>
struct Describe<model::SnapshotReceipt> {
  using R = model::SnapshotReceipt;
  static constexpr std::string_view name = "SnapshotReceipt";
  static constexpr auto members =
      MemberList{required("path", &R::path),         required("filename", &R::filename),
                 required("size", &R::size),         required("sequence", &R::sequence),
                 required("capturedAtMs", &R::captured_at_ms), required("sourceFormat", &R::source_format)};
};

// Compiled once, in records/instantiate/camera.cpp.
extern template struct RecordForms<model::CameraDescriptor>;
// Each such line promises one instantiation elsewhere. A record declared here without its matching
// instantiation compiles, but the files that use its forms fail to link.
extern template struct RecordForms<model::CameraFormat>;
extern template struct RecordForms<model::CameraControlDescriptor>;
extern template struct RecordForms<model::CameraControlUpdate>;
extern template struct RecordForms<model::CameraRequest>;
extern template struct RecordForms<model::CameraStatus>;
extern template struct RecordForms<model::SystemStatus>;
extern template struct RecordForms<model::PreviewRunningState>;
extern template struct RecordForms<model::SnapshotReceipt>;

// The named writers the camera and status commands answer with (compact JSON text).
std::string write_camera_descriptors_json(const std::vector<model::CameraDescriptor>& cameras);
// An empty list is written as "[]", not as null.
std::string write_camera_formats_json(const std::vector<model::CameraFormat>& formats);
std::string write_camera_controls_json(const std::vector<model::CameraControlDescriptor>& controls);
std::string write_camera_control_json(const model::CameraControlDescriptor& control);
std::string write_camera_status_json(const model::CameraStatus& status);
std::string write_system_status_json(const model::SystemStatus& status);
// Mind the argument order: bool and integer convert to each other silently, so swapped arguments
// would compile and report a wrong state.
std::string write_preview_running_json(std::uint64_t last_sequence, bool running);
std::string write_snapshot_receipt_json(const model::SnapshotReceipt& receipt);

// A refusal carries no line or column, because the value was parsed before it came here.
std::expected<model::CameraRequest, ReadError> camera_request_from_borrowed_value(const json::Value& value);
std::expected<model::CameraControlUpdate, ReadError> camera_control_update_from_borrowed_value(const json::Value& value);

}  // namespace kestrum::records
