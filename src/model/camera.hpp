// The camera and status records: cameras, their modes and controls, the camera status, the
// system status and the preview running state, and the two argument records of the camera
// commands. Plain data in the order of their JSON members; the camera code fills them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/enumerations.hpp"
#include "model/geometry.hpp"

namespace kestrum::model {

// Passes camera facts, settings and state between the camera code and the commands. CameraRequest
// and CameraControlUpdate are the inputs; the other records describe cameras, modes and controls
// or report what is running and what was saved. Since member order follows the JSON text, moving a
// member is a format change, and it would also shift positional initializers.
struct CameraDescriptor {
  std::string id;
  std::string hardware_id;
  std::string name;
  std::string description;
  std::string backend;
  friend bool operator==(const CameraDescriptor&, const CameraDescriptor&) = default;
};

struct CameraFormat {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t fps = 0;
  std::string source_format;
  friend bool operator==(const CameraFormat&, const CameraFormat&) = default;
};

struct CameraControlDescriptor {
  std::string id;
  std::string name;
  CameraControlScope scope = CameraControlScope::Hardware;
  CameraControlValueKind value_kind = CameraControlValueKind::Integer;
  // Every kind of control shares this one double, so Boolean and Enumeration values travel as
  // numbers and value_kind tells how to read them.
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  double step = 0;
  // Starts false while minimum and maximum are both 0. Clamping to them without looking here would
  // turn a value of 50 into 0.
  bool bounded = false;
  double default_value = 0;
  bool read_only = false;
  std::optional<std::string> read_only_reason;
  bool automatic = false;
  std::vector<double> allowed_values;
  friend bool operator==(const CameraControlDescriptor&, const CameraControlDescriptor&) = default;
};

// Carries no kind, range or read-only flag; those have to be looked up in the descriptor with the
// same id.
struct CameraControlUpdate {
  std::string id;
  double value = 0;
  friend bool operator==(const CameraControlUpdate&, const CameraControlUpdate&) = default;
};

// The text that an absent `sourceFormat` of a camera request reads as.
inline constexpr const char* kDefaultSourceFormat = "MJPEG";

struct CameraRequest {
  std::string camera_id;
  // Width, height and rate have no usable default, unlike source_format: a caller has to fill in
  // all three.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t fps = 0;
  std::string source_format = kDefaultSourceFormat;
  friend bool operator==(const CameraRequest&, const CameraRequest&) = default;
};

struct CameraStatus {
  CameraLifecycle lifecycle = CameraLifecycle::Idle;
  std::optional<CameraDescriptor> active_camera;
  std::optional<Size> requested_size;
  std::optional<std::uint32_t> requested_fps;
  // Kept apart from the requested values because a camera may settle on another mode, for example
  // 25 frames per second where 30 were asked for.
  std::optional<Size> negotiated_size;
  std::optional<std::uint32_t> negotiated_fps;
  std::optional<std::string> source_format;
  std::uint64_t sequence = 0;
  std::optional<std::uint64_t> last_frame_at_ms;
  // Fractional, unlike the whole-number rates above, so a measured 29.97 is not rounded.
  std::optional<double> measured_fps;
  std::optional<std::string> last_error;
  friend bool operator==(const CameraStatus&, const CameraStatus&) = default;
};

struct SystemStatus {
  std::string app_version;
  FrameSourceKind frame_source = FrameSourceKind::Synthetic;
  // A default record already describes a synthetic 1280 by 720 source at 12 frames per second, so
  // non-zero sizes do not prove that anyone filled it.
  std::uint32_t frame_width = 1280;
  std::uint32_t frame_height = 720;
  std::uint32_t target_fps = 12;
  std::string transport = "binary-ipc";
  friend bool operator==(const SystemStatus&, const SystemStatus&) = default;
};

struct PreviewRunningState {
  // Starts true, so a default state means a running preview; a stopped one has to be set
  // explicitly.
  bool running = true;
  std::uint64_t last_sequence = 0;
  friend bool operator==(const PreviewRunningState&, const PreviewRunningState&) = default;
};

struct SnapshotReceipt {
  std::string path;
  std::string filename;
  Size size;
  std::uint64_t sequence = 0;
  std::uint64_t captured_at_ms = 0;
  std::string source_format;
  friend bool operator==(const SnapshotReceipt&, const SnapshotReceipt&) = default;
};

}  // namespace kestrum::model
