// Description and checked update of the camera's own controls. A range the driver gives
// that is empty or not finite makes the control read-only instead of offering a bad slider.
#include "camera_backend/camera_controls.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "camera_backend/camera_id.hpp"
#include "camera_backend/number_text.hpp"

namespace kestrum::camera_backend {
namespace {

// Indexed by HardwareControlKind, so the order must match the enum. `other` has no entry, because
// its id is built from the platform number. parse_hardware_control_id searches the same table
// backwards, from text to kind.
constexpr std::array<std::string_view, 15> kKindIds = {
    "brightness", "contrast", "hue", "saturation", "sharpness", "gamma", "white-balance", "backlight-compensation",
    "gain", "pan", "tilt", "zoom", "exposure", "iris", "focus"};

// Same order as the enum, with one entry more than kKindIds: `other` has a display text too.
constexpr std::array<std::string_view, 16> kKindTexts = {
    "Brightness", "Contrast", "Hue", "Saturation", "Sharpness", "Gamma", "White Balance", "Backlight Compensation",
    "Gain", "Pan", "Tilt", "Zoom", "Exposure", "Iris", "Focus", "Other"};

// Drops the sign and replaces a zero, tiny or non-finite step with 0.01: -0.5 gives 0.5, and NaN
// gives 0.01.
double float_step(double step) {
  const double magnitude = std::fabs(step);
  return std::isfinite(magnitude) && magnitude > std::numeric_limits<double>::epsilon() ? magnitude : 0.01;
}

// Zero becomes 1 and -4 becomes 4. The conversion to double comes before the sign is dropped,
// because the lowest 64-bit integer has no positive counterpart.
double integer_step(std::int64_t step) {
  if (step == 0) return 1;
  return std::fabs(static_cast<double>(step));
}

// Bytes are compared as unsigned, so the bytes of non-ASCII UTF-8 letters count as visible; where
// char is signed they would be negative and look blank.
bool has_visible_text(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c > ' '; });
}

// Rounds half away from zero to a signed 64-bit integer, saturating.
std::int64_t round_to_int64(double value) {
  const double rounded = std::round(value);
  // As a double this literal is 2^63, one more than the largest int64, so the test needs >= to
  // keep that value away from the cast, which is undefined out of range. NaN would pass both
  // tests, so callers must refuse it first.
  if (rounded >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

std::string_view hardware_control_kind_text(HardwareControlKind kind) { return kKindTexts[static_cast<std::size_t>(kind)]; }

std::string hardware_control_id(const ControlKey& key) {
  // Must come before the table lookup, as `other` lies past the end of kKindIds. Platform number 7
  // gives "other:7", which parse_hardware_control_id reads back.
  if (key.kind == HardwareControlKind::other) return "other:" + std::to_string(key.platform_id);
  return std::string(kKindIds[static_cast<std::size_t>(key.kind)]);
}

std::optional<model::CameraControlDescriptor> describe_camera_control(const BackendControl& control) {
  using model::CameraControlValueKind;
  model::CameraControlDescriptor d;
  // `ranged` says that the driver gave limits worth checking; `fixed` says that there is nothing
  // to choose between.
  bool ranged = true;
  bool fixed = false;
  bool handled = std::visit(
      [&](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, IntegerControl>) {
          d.value_kind = CameraControlValueKind::Integer;
          d.value = static_cast<double>(v.value);
          d.default_value = static_cast<double>(v.default_value);
          // With no limits from the driver, these two just span the current and default values: 7
          // with default 3 gives 3 to 7. `bounded` stays false, so update_camera_control does not
          // enforce them.
          d.minimum = std::min(d.value, d.default_value);
          d.maximum = std::max(d.value, d.default_value);
          d.step = integer_step(v.step);
          d.bounded = false;
          // Skips the range check below; otherwise a control standing at its default would have
          // equal limits and be taken for fixed.
          ranged = false;
        } else if constexpr (std::is_same_v<T, IntegerRangeControl>) {
          d.value_kind = CameraControlValueKind::Integer;
          d.value = static_cast<double>(v.value);
          d.minimum = static_cast<double>(v.minimum);
          d.maximum = static_cast<double>(v.maximum);
          d.step = integer_step(v.step);
          d.default_value = static_cast<double>(v.default_value);
          d.bounded = true;
        } else if constexpr (std::is_same_v<T, FloatControl>) {
          d.value_kind = CameraControlValueKind::Float;
          d.value = v.value;
          d.default_value = v.default_value;
          d.minimum = std::min(v.value, v.default_value);
          d.maximum = std::max(v.value, v.default_value);
          d.step = float_step(v.step);
          d.bounded = false;
          ranged = false;
        } else if constexpr (std::is_same_v<T, FloatRangeControl>) {
          d.value_kind = CameraControlValueKind::Float;
          d.value = v.value;
          d.minimum = v.minimum;
          d.maximum = v.maximum;
          d.step = float_step(v.step);
          d.default_value = v.default_value;
          d.bounded = true;
        } else if constexpr (std::is_same_v<T, BooleanControl>) {
          d.value_kind = CameraControlValueKind::Boolean;
          d.value = v.value ? 1 : 0;
          d.minimum = 0;
          d.maximum = 1;
          d.step = 1;
          d.default_value = v.default_value ? 1 : 0;
          d.bounded = true;
          d.allowed_values = {0, 1};
        } else if constexpr (std::is_same_v<T, EnumerationControl>) {
          d.value_kind = CameraControlValueKind::Enumeration;
          d.value = static_cast<double>(v.value);
          // With no values, minmax_element would return end iterators that must not be
          // dereferenced, so the limits collapse to the current value.
          if (v.possible_values.empty()) {
            d.minimum = d.maximum = d.value;
          } else {
            auto [lo, hi] = std::minmax_element(v.possible_values.begin(), v.possible_values.end());
            d.minimum = static_cast<double>(*lo);
            d.maximum = static_cast<double>(*hi);
          }
          d.step = 1;
          d.default_value = static_cast<double>(v.default_value);
          d.bounded = true;
          for (auto p : v.possible_values) d.allowed_values.push_back(static_cast<double>(p));
          // A menu with fewer than two entries offers no choice. A menu that repeats one value,
          // such as {3, 3}, passes here but is caught by the range check below.
          if (v.possible_values.size() < 2) fixed = true;
        } else {
          return false;
        }
        return true;
      },
      control.value);
  if (!handled) return std::nullopt;

  bool invalid = false;
  if (ranged) {
    // Needed besides the comparison on the next line, because a NaN limit makes that comparison
    // false and would pass as a usable range.
    invalid = !std::isfinite(d.minimum) || !std::isfinite(d.maximum);
    fixed = fixed || d.maximum <= d.minimum;
  }
  d.read_only = invalid || fixed || control.read_only || control.disabled;
  // Several causes can hold at once, and the first match is the one shown: the driver's own flags
  // come before what was concluded from the range. Limits that are both infinite and equal are
  // reported as invalid, not as fixed.
  if (control.disabled) {
    d.read_only_reason = "Disabled by the camera driver.";
  } else if (control.read_only) {
    d.read_only_reason = "Read-only in the camera's current operating mode.";
  } else if (invalid) {
    d.read_only_reason = "The camera driver did not provide a valid control range.";
  } else if (fixed) {
    d.read_only_reason = "Fixed by the camera driver; no alternative value is available.";
  }
  d.automatic = control.automatic;
  d.id = hardware_control_id(control.key);
  d.name = has_visible_text(control.name) ? control.name : std::string(hardware_control_kind_text(control.key.kind));
  d.scope = model::CameraControlScope::Hardware;
  return d;
}

std::expected<ControlKey, model::CommandError> parse_hardware_control_id(std::string_view id) {
  for (std::size_t i = 0; i < kKindIds.size(); ++i) {
    // The position in the table is the enum value. Known kinds carry platform id 0, which has no
    // meaning for them.
    if (kKindIds[i] == id) return ControlKey{static_cast<HardwareControlKind>(i), 0};
  }
  constexpr std::string_view kOther = "other:";
  if (id.starts_with(kOther)) {
    // The limit is the largest 128-bit number, so "other:4294967296" parses here, fails the 32-bit
    // test below and ends as an unknown control. Non-digits and still larger numbers get the
    // "Invalid platform" message with the parser's reason.
    auto number = parse_unsigned_decimal(id.substr(kOther.size()), ~static_cast<unsigned __int128>(0));
    if (!number) {
      return std::unexpected(
          model::CommandError{"invalid_camera_control",
                              "Invalid platform camera control '" + std::string(id) + "': " + number.error().reason});
    }
    // A narrowing cast would address some other control; such a number names none.
    if (*number <= std::numeric_limits<std::uint32_t>::max()) {
      return ControlKey{HardwareControlKind::other, static_cast<std::uint32_t>(*number)};
    }
  }
  return std::unexpected(
      model::CommandError{"invalid_camera_control", "Unknown camera control '" + std::string(id) + "'."});
}

std::expected<model::CameraControlDescriptor, model::CommandError> update_camera_control(
    ControlAccess& access, const model::CameraControlUpdate& update) {
  const std::string& id = update.id;
  // Must precede the range test and the rounding: NaN compares false with both limits and would
  // reach the integer cast.
  if (!std::isfinite(update.value)) {
    return std::unexpected(
        model::CommandError{"invalid_camera_control_value", "Camera control values must be finite numbers."});
  }
  auto key = parse_hardware_control_id(id);
  if (!key) return std::unexpected(key.error());
  // The control is read afresh, so its flags, limits and type are judged as they stand now, not as
  // the caller last saw them.
  auto current = access.read_control(*key);
  if (!current) {
    return std::unexpected(model::CommandError{
        "camera_control_unavailable", "Unable to read camera control '" + id + "': " + current.error().reason});
  }
  auto described = describe_camera_control(*current);
  if (!described) {
    return std::unexpected(
        model::CommandError{"camera_control_unsupported",
                            "Camera control '" + id + "' uses a value type that this milestone does not support."});
  }
  // This also covers invalid and fixed ranges, so a bounded control that gets past here has a
  // finite minimum below a finite maximum.
  if (described->read_only) {
    return std::unexpected(
        model::CommandError{"camera_control_read_only", "Camera control '" + id + "' is read-only."});
  }
  // Both limits are allowed values. The test uses the number before rounding, so with a maximum of
  // 10 a request for 10.4 is refused rather than rounded to 10.
  if (described->bounded && (update.value < described->minimum || update.value > described->maximum)) {
    return std::unexpected(
        model::CommandError{"invalid_camera_control_value", "Camera control '" + id + "' must stay between " +
                                                                shortest_decimal(described->minimum) + " and " +
                                                                shortest_decimal(described->maximum) + "."});
  }
  // The type of the value just read decides which alternative of ControlSetting is written; the
  // request itself carries only a double.
  std::expected<ControlSetting, model::CommandError> setting = std::visit(
      [&](const auto& v) -> std::expected<ControlSetting, model::CommandError> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, IntegerControl> || std::is_same_v<T, IntegerRangeControl>) {
          return ControlSetting{round_to_int64(update.value)};
        } else if constexpr (std::is_same_v<T, FloatControl> || std::is_same_v<T, FloatRangeControl>) {
          return ControlSetting{update.value};
        } else if constexpr (std::is_same_v<T, BooleanControl>) {
          // The range test has already held the value to 0 to 1, so 0.5 and above means on.
          return ControlSetting{update.value >= 0.5};
        } else if constexpr (std::is_same_v<T, EnumerationControl>) {
          const std::int64_t rounded = round_to_int64(update.value);
          // Lying within the limits is not enough for a menu with gaps: for {1, 3}, a request for
          // 2 is refused here, while 2.6 rounds to 3 and is accepted.
          if (std::find(v.possible_values.begin(), v.possible_values.end(), rounded) == v.possible_values.end()) {
            return std::unexpected(
                model::CommandError{"invalid_camera_control_value",
                                    "Value " + std::to_string(rounded) + " is not supported by this camera control."});
          }
          return ControlSetting{rounded};
        } else {
          return std::unexpected(
              model::CommandError{"camera_control_unsupported", "This camera control value type is not supported."});
        }
      },
      current->value);
  if (!setting) return std::unexpected(setting.error());
  if (auto written = access.write_control(*key, *setting); !written) {
    return std::unexpected(model::CommandError{
        "camera_control_update_failed", "Unable to update camera control '" + id + "': " + written.error().reason});
  }
  // The answer is built from a second read, so it shows what the control reports after the write
  // rather than echoing the request. An error from here on does not mean that the old value still
  // stands, since the write has already succeeded.
  auto refreshed = access.read_control(*key);
  if (!refreshed) {
    return std::unexpected(model::CommandError{
        "camera_control_refresh_failed",
        "The camera accepted control '" + id + "', but its new value could not be read: " + refreshed.error().reason});
  }
  auto result = describe_camera_control(*refreshed);
  if (!result) {
    return std::unexpected(model::CommandError{"camera_control_unsupported",
                                               "Camera control '" + id + "' returned an unsupported value."});
  }
  return *result;
}

}  // namespace kestrum::camera_backend
