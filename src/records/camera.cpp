// Camera and status record writers and argument readers, all derived from the descriptions.
#include "records/camera.hpp"

namespace kestrum::records {

// Forwards the camera commands' records to the record engine, so JSON names, order and refusals
// are decided by the descriptions in the header and not here.
std::string write_camera_descriptors_json(const std::vector<model::CameraDescriptor>& cameras) {
  return to_json(cameras);
}
std::string write_camera_formats_json(const std::vector<model::CameraFormat>& formats) { return to_json(formats); }
std::string write_camera_controls_json(const std::vector<model::CameraControlDescriptor>& controls) {
  return to_json(controls);
}
std::string write_camera_control_json(const model::CameraControlDescriptor& control) { return to_json(control); }
std::string write_camera_status_json(const model::CameraStatus& status) { return to_json(status); }
std::string write_system_status_json(const model::SystemStatus& status) { return to_json(status); }
std::string write_preview_running_json(std::uint64_t last_sequence, bool running) {
  // The braces follow the record's field order, the reverse of the parameters: a last sequence of
  // 42 while running gives {"running":true,"lastSequence":42}.
  return to_json(model::PreviewRunningState{running, last_sequence});
}
std::string write_snapshot_receipt_json(const model::SnapshotReceipt& receipt) { return to_json(receipt); }

// The value is only looked at, so the caller can still use it afterwards; texts are copied into
// the request, which does not point back into it.
std::expected<model::CameraRequest, ReadError> camera_request_from_borrowed_value(const json::Value& value) {
  return from_borrowed_value<model::CameraRequest>(value);
}
std::expected<model::CameraControlUpdate, ReadError> camera_control_update_from_borrowed_value(
    const json::Value& value) {
  return from_borrowed_value<model::CameraControlUpdate>(value);
}

}  // namespace kestrum::records
