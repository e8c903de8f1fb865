// Software image controls: descriptors, checked updates and the capture thread's step; the
// pixel rules are adjust_frame.cpp.
#include "application/camera/software_controls.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "camera_backend/frame_buffers.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "camera_backend/number_text.hpp"

namespace kestrum::application {
namespace {

// Fills in what the software controls have in common: bounded, writable and never automatic.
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

}  // namespace

std::vector<model::CameraControlDescriptor> describe_software_controls(const SoftwareControls& state) {
  using Kind = model::CameraControlValueKind;
  // The numbers after each state value are minimum, maximum, step and default, so contrast runs
  // from 0.25 to 2.5 in steps of 0.05 and starts from 1. update_software_control checks against
  // these same limits, so a range is changed here alone.
  return {
      software_descriptor("software:mirror", "Horizontal mirror (left/right)", Kind::Boolean, state.mirror ? 1 : 0, 0, 1,
                          1, 0),
      software_descriptor("software:flip", "Vertical flip (up/down)", Kind::Boolean, state.flip ? 1 : 0, 0, 1, 1, 0),
      software_descriptor("software:brightness", "Software Brightness", Kind::Float, state.brightness, -100, 100, 1, 0),
      software_descriptor("software:contrast", "Software Contrast", Kind::Float, state.contrast, 0.25, 2.5, 0.05, 1),
      software_descriptor("software:saturation", "Software Saturation", Kind::Float, state.saturation, 0, 2, 0.05, 1),
  };
}

// Checks the update against the descriptor with the same id and changes the state only once all
// checks have passed; a refused update leaves it as it was.
std::expected<model::CameraControlDescriptor, model::CommandError> update_software_control(
    SoftwareControls& state, const model::CameraControlUpdate& update) {
  const auto descriptors = describe_software_controls(state);
  // Points into descriptors, which must therefore stay alive and unchanged while found is in use.
  const model::CameraControlDescriptor* found = nullptr;
  for (const auto& d : descriptors) {
    if (d.id == update.id) found = &d;
  }
  if (!found) {
    return std::unexpected(
        model::CommandError{"invalid_camera_control", "Unknown software camera control '" + update.id + "'."});
  }
  const double value = update.value;
  const bool boolean = found->value_kind == model::CameraControlValueKind::Boolean;
  // NaN compares false with both limits, so only the isfinite test catches it. Booleans must be
  // exactly 0 or 1, and 0.5 is refused although it lies in range. The step is not enforced: a
  // contrast of 0.33 is accepted.
  if (!std::isfinite(value) || (boolean && value != 0 && value != 1) || value < found->minimum ||
      value > found->maximum) {
    return std::unexpected(model::CommandError{"invalid_camera_control_value",
                                               "Software control '" + update.id + "' must stay between " +
                                                   camera_backend::shortest_decimal(found->minimum) + " and " +
                                                   camera_backend::shortest_decimal(found->maximum) + "."});
  }
  // The id is known to be one of the five described, so the last else can only be saturation. A
  // further control needs its own branch here, or its value would land in saturation.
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
  // Described afresh, because the descriptors above still hold the value from before the change.
  for (auto& d : describe_software_controls(state)) {
    if (d.id == update.id) return d;
  }
  return *found;  // not reached: the id was found above
}

// Adjusts the RGB pixels and encodes a new JPEG from them, so both buffers show the same picture.
// The capture loop treats an error from here as fatal, without a retry.
std::expected<camera_backend::CapturedFrame, model::CommandError> apply_software_controls(
    camera_backend::CapturedFrame frame, const SoftwareControls& state) {
  constexpr int kSoftwareJpegQuality = 85;
  // With neutral controls the frame keeps its captured JPEG and skips the cost of encoding.
  if (state.neutral()) return frame;
  // Two 32-bit sides times 3 can reach about 5.5e19, beyond the 1.8e19 that 64 bits hold, so the
  // product is formed in 128 bits. A 1280 by 720 frame gives 2764800.
  const unsigned __int128 count = static_cast<unsigned __int128>(frame.width) * frame.height * 3;
  if (count > std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(
        model::CommandError{"invalid_camera_frame", "The camera frame dimensions exceed the supported memory range."});
  }
  // A missing buffer counts as 0 bytes, so a frame with nonzero sides but no pixels is refused.
  // The size must be read before the buffer is moved out below.
  const std::size_t actual = frame.rgb ? frame.rgb->size() : 0;
  if (count != actual) {
    return std::unexpected(model::CommandError{
        "invalid_camera_frame", "Expected " + std::to_string(static_cast<std::uint64_t>(count)) + " RGB bytes for a " +
                                    std::to_string(frame.width) + " × " + std::to_string(frame.height) +
                                    " frame, received " + std::to_string(actual) + "."});
  }
  // The captured pixels are adjusted where they lie unless someone else holds them too.
  std::vector<std::uint8_t> rgb = camera_backend::take_bytes(std::move(frame.rgb));
  // The size check above guarantees three bytes for each pixel of the given width and height.
  adjust_frame(rgb, frame.width, frame.height, state);
  auto jpeg = camera_backend::encode_jpeg_rgb(rgb, frame.width, frame.height, kSoftwareJpegQuality,
                                              frame.jpeg ? frame.jpeg->size() : 0);
  if (!jpeg) {
    return std::unexpected(model::CommandError{
        "camera_software_encode_failed", "Unable to encode the software-adjusted preview: " + jpeg.error().reason});
  }
  frame.jpeg = camera_backend::share_bytes(std::move(*jpeg));
  // Comes after the encoding, which still reads the pixels; the move gives them up.
  frame.rgb = camera_backend::share_frame_buffer(std::move(rgb));
  return frame;
}

}  // namespace kestrum::application
