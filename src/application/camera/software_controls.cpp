// Software image controls. The colour rule is evaluated in 64-bit floats in a fixed order
// (no fused multiply-add), so the same settings give the same pixels on every machine.
#include "application/camera/software_controls.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "camera_backend/jpeg/jpeg_codec.hpp"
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

// Rounds half away from zero and limits to 0 … 255. For v ≥ 0.5 the sum v + 0.5 never rounds
// across an integer, so truncating it equals std::round(v); below 0.5 the answer is 0.
inline double colour_value(double v) {
  const double up = v + 0.5;
  const double limited = up < 255.0 ? up : 255.0;
  return v < 0.5 ? 0.0 : limited;
}

constexpr std::size_t kColourBlock = 256;

// The colour rule over a block of pixels, deinterleaved so that the compiler can vectorize
// it. Vector and scalar forms give the same bits: every operation is a single IEEE rounding.
__attribute__((target_clones("avx2", "default"))) void colour_block(std::uint8_t* px, std::size_t count,
                                                                    double saturation, double contrast,
                                                                    double brightness) {
  double r[kColourBlock], g[kColourBlock], b[kColourBlock];
  for (std::size_t i = 0; i < count; ++i) {
    r[i] = px[3 * i];
    g[i] = px[3 * i + 1];
    b[i] = px[3 * i + 2];
  }
  for (std::size_t i = 0; i < count; ++i) {
    const double luma = 0.299 * r[i] + 0.587 * g[i] + 0.114 * b[i];
    r[i] = colour_value(((luma + (r[i] - luma) * saturation) - 128) * contrast + 128 + brightness);
    g[i] = colour_value(((luma + (g[i] - luma) * saturation) - 128) * contrast + 128 + brightness);
    b[i] = colour_value(((luma + (b[i] - luma) * saturation) - 128) * contrast + 128 + brightness);
  }
  for (std::size_t i = 0; i < count; ++i) {
    px[3 * i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(r[i]));
    px[3 * i + 1] = static_cast<std::uint8_t>(static_cast<std::int32_t>(g[i]));
    px[3 * i + 2] = static_cast<std::uint8_t>(static_cast<std::int32_t>(b[i]));
  }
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

  const std::size_t pixels = out.size() / 3;
  for (std::size_t start = 0; start < pixels; start += kColourBlock) {
    colour_block(out.data() + start * 3, std::min(kColourBlock, pixels - start), state.saturation, state.contrast,
                 state.brightness);
  }
}

std::expected<camera_backend::CapturedFrame, CameraError> apply_software_controls(camera_backend::CapturedFrame frame,
                                                                                 const SoftwareControls& state) {
  constexpr int kSoftwareJpegQuality = 85;
  if (state.neutral()) return frame;
  const unsigned __int128 count = static_cast<unsigned __int128>(frame.width) * frame.height * 3;
  if (count > std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(camera_backend::camera_error(
        "invalid_camera_frame", "The camera frame dimensions exceed the supported memory range."));
  }
  const std::size_t actual = frame.rgb ? frame.rgb->size() : 0;
  if (count != actual) {
    return std::unexpected(camera_backend::camera_error(
        "invalid_camera_frame", "Expected " + std::to_string(static_cast<std::uint64_t>(count)) + " RGB bytes for a " +
                                    std::to_string(frame.width) + " × " + std::to_string(frame.height) +
                                    " frame, received " + std::to_string(actual) + "."));
  }
  std::vector<std::uint8_t> rgb;
  adjust_frame(*frame.rgb, frame.width, frame.height, state, rgb);
  auto jpeg = camera_backend::encode_jpeg_rgb(rgb, frame.width, frame.height, kSoftwareJpegQuality,
                                              frame.jpeg ? frame.jpeg->size() : 0);
  if (!jpeg) {
    return std::unexpected(camera_backend::camera_error("camera_software_encode_failed",
                                                        "Unable to encode the software-adjusted preview: " + jpeg.error()));
  }
  frame.jpeg = camera_backend::share_bytes(std::move(*jpeg));
  frame.rgb = camera_backend::share_bytes(std::move(rgb));
  return frame;
}

}  // namespace kestrum::application
