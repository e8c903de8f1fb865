// The camera's own controls as a backend reports them (kind, name, value description and
// driver flags), their description to the user, and the checked update of one control.
// Backends provide reading and writing of a single control; the rules live here once.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "camera_backend/device_error.hpp"
#include "model/command_error.hpp"
#include "model/camera.hpp"

namespace kestrum::camera_backend {

enum class HardwareControlKind : std::uint8_t {
  brightness, contrast, hue, saturation, sharpness, gamma, white_balance, backlight_compensation,
  gain, pan, tilt, zoom, exposure, iris, focus, other
};

// A control of the camera: a known kind, or `other` with the platform's control number.
struct ControlKey {
  HardwareControlKind kind = HardwareControlKind::other;
  std::uint32_t platform_id = 0;  // meaningful for `other`
  friend bool operator==(const ControlKey&, const ControlKey&) = default;
};

struct IntegerControl { std::int64_t value = 0, default_value = 0, step = 0; };
struct IntegerRangeControl { std::int64_t minimum = 0, maximum = 0, value = 0, step = 0, default_value = 0; };
struct FloatControl { double value = 0, default_value = 0, step = 0; };
struct FloatRangeControl { double minimum = 0, maximum = 0, value = 0, step = 0, default_value = 0; };
struct BooleanControl { bool value = false, default_value = false; };
struct EnumerationControl { std::int64_t value = 0; std::vector<std::int64_t> possible_values; std::int64_t default_value = 0; };
// Text, bitmask, button, compound and the like: never offered to the user.
struct UnsupportedControl {};

using ControlValue = std::variant<IntegerControl, IntegerRangeControl, FloatControl, FloatRangeControl, BooleanControl,
                                  EnumerationControl, UnsupportedControl>;

struct BackendControl {
  ControlKey key;
  std::string name;
  ControlValue value;
  bool automatic = false;
  bool read_only = false;
  bool disabled = false;
};

// The value to write, by the control's kind.
using ControlSetting = std::variant<std::int64_t, double, bool>;

std::string hardware_control_id(const ControlKey& key);
// Display text of a kind, used when a driver reports a blank name.
std::string_view hardware_control_kind_text(HardwareControlKind kind);

// The user-facing description of one control, or none for kinds that are left out.
std::optional<model::CameraControlDescriptor> describe_camera_control(const BackendControl& control);

// What a backend offers for one control; the errors carry the device's own texts.
class ControlAccess {
 public:
  virtual ~ControlAccess() = default;
  virtual std::expected<BackendControl, DeviceError> read_control(const ControlKey& key) = 0;
  virtual std::expected<void, DeviceError> write_control(const ControlKey& key, const ControlSetting& setting) = 0;
};

// Resolves a hardware id to its key: known kinds, "other:" + a number of at most 128 bits;
// a number that no 32-bit platform id can carry is an unknown control.
std::expected<ControlKey, model::CommandError> parse_hardware_control_id(std::string_view id);

// Checks and applies one update, then answers the control as read back.
std::expected<model::CameraControlDescriptor, model::CommandError> update_camera_control(
    ControlAccess& access, const model::CameraControlUpdate& update);

}  // namespace kestrum::camera_backend
