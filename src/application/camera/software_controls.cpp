// Software image controls. The colour rule is evaluated in 64-bit floats in a fixed order
// (no fused multiply-add), so the same settings give the same pixels on every machine.
#include "application/camera/software_controls.hpp"

#include <cmath>
#include <cstring>

#include "camera_backend/number_text.hpp"

namespace kestrum::application {
namespace {

model::CameraControlDescriptor software_descriptor(const char* id, const char* name, model::CameraControlValueKind kind,
                                                   double value, double minimum, double maximum, double step,
                                                   double default_value) {
  model::CameraControlDescriptor d;
  d.id = id;
  d.name = name;
  d.scope = model::CameraControlScope::Software;
  d.value_kind = kind;
  d.value = value;
  d.minimum = minimum;
  d.maximum = maximum;
  d.step = step;
  d.bounded = true;
  d.default_value = default_value;
  d.read_only = false;
  d.automatic = false;
  return d;
}

inline std::uint8_t colour_byte(double v) {
  const double rounded = std::round(v);
  if (!(rounded > 0)) return 0;
  if (rounded > 255) return 255;
  return static_cast<std::uint8_t>(rounded);
}

}  // namespace

std::vector<model::CameraControlDescriptor> describe_software_controls(const SoftwareControls& state) {
  using Kind = model::CameraControlValueKind;
  return {
      software_descriptor("software:mirror", "Horizontal mirror (left/right)", Kind::Boolean, state.mirror ? 1 : 0, 0, 1,
                          1, 0),
      software_descriptor("software:flip", "Vertical flip (up/down)", Kind::Boolean, state.flip ? 1 : 0, 0, 1, 1, 0),
      software_descriptor("software:brightness", "Software Brightness", Kind::Float, state.brightness, -100, 100, 1, 0),
      software_descriptor("software:contrast", "Software Contrast", Kind::Float, state.contrast, 0.25, 2.5, 0.05, 1),
      software_descriptor("software:saturation", "Software Saturation", Kind::Float, state.saturation, 0, 2, 0.05, 1),
  };
}

std::expected<model::CameraControlDescriptor, CameraError> update_software_control(
    SoftwareControls& state, const model::CameraControlUpdate& update) {
  const auto descriptors = describe_software_controls(state);
  const model::CameraControlDescriptor* found = nullptr;
  for (const auto& d : descriptors) {
    if (d.id == update.id) found = &d;
  }
  if (!found) {
    return std::unexpected(
        camera_backend::camera_error("invalid_camera_control", "Unknown software camera control '" + update.id + "'."));
  }
  const double value = update.value;
  const bool boolean = found->value_kind == model::CameraControlValueKind::Boolean;
  if (!std::isfinite(value) || (boolean && value != 0 && value != 1) || value < found->minimum ||
      value > found->maximum) {
    return std::unexpected(camera_backend::camera_error(
        "invalid_camera_control_value", "Software control '" + update.id + "' must stay between " +
                                            camera_backend::shortest_decimal(found->minimum) + " and " +
                                            camera_backend::shortest_decimal(found->maximum) + "."));
  }
  if (update.id == "software:mirror") {
    state.mirror = value == 1;
  } else if (update.id == "software:flip") {
    state.flip = value == 1;
  } else if (update.id == "software:brightness") {
    state.brightness = value;
  } else if (update.id == "software:contrast") {
    state.contrast = value;
  } else {
    state.saturation = value;
  }
  for (auto& d : describe_software_controls(state)) {
    if (d.id == update.id) return d;
  }
  return *found;  // not reached: the id was found above
}

void adjust_frame(std::span<const std::uint8_t> source, std::uint32_t width, std::uint32_t height,
                  const SoftwareControls& state, std::vector<std::uint8_t>& out) {
  out.resize(source.size());
  const std::size_t row_bytes = std::size_t{width} * 3;
  if ((state.mirror || state.flip) && width != 0 && height != 0) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* in_row = source.data() + row_bytes * (state.flip ? height - 1 - y : y);
      std::uint8_t* out_row = out.data() + row_bytes * y;
      if (!state.mirror) {
        std::memcpy(out_row, in_row, row_bytes);
        continue;
      }
      const std::uint8_t* in_px = in_row + row_bytes - 3;
      for (std::uint32_t x = 0; x < width; ++x, in_px -= 3, out_row += 3) {
        out_row[0] = in_px[0];
        out_row[1] = in_px[1];
        out_row[2] = in_px[2];
      }
    }
  } else if (!source.empty()) {
    std::memcpy(out.data(), source.data(), source.size());
  }
  if (state.colour_neutral()) return;

  const double saturation = state.saturation;
  const double contrast = state.contrast;
  const double brightness = state.brightness;
  std::uint8_t* px = out.data();
  for (std::size_t i = 0, n = out.size() / 3; i < n; ++i, px += 3) {
    const double r = px[0];
    const double g = px[1];
    const double b = px[2];
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    px[0] = colour_byte(((luma + (r - luma) * saturation) - 128) * contrast + 128 + brightness);
    px[1] = colour_byte(((luma + (g - luma) * saturation) - 128) * contrast + 128 + brightness);
    px[2] = colour_byte(((luma + (b - luma) * saturation) - 128) * contrast + 128 + brightness);
  }
}

}  // namespace kestrum::application
