// The five image controls the capture pipeline applies itself (mirror, flip, brightness,
// contrast, saturation): their descriptors, the checked update of one, and the per-frame
// pixel rules. Refuses unknown "software:" ids and values outside the bounds or not finite.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "camera_backend/camera_backend.hpp"
#include "model/command_error.hpp"
#include "domain/simd/simd_level.hpp"
#include "model/camera.hpp"

namespace kestrum::application {

struct SoftwareControls {
  double brightness = 0;
  double contrast = 1;
  double saturation = 1;
  bool mirror = false;
  bool flip = false;

  bool neutral() const { return saturation == 1 && contrast == 1 && brightness == 0 && !mirror && !flip; }
  bool colour_neutral() const { return saturation == 1 && contrast == 1 && brightness == 0; }
};

inline constexpr std::string_view kSoftwareControlPrefix = "software:";

std::vector<model::CameraControlDescriptor> describe_software_controls(const SoftwareControls& state);

std::expected<model::CameraControlDescriptor, model::CommandError> update_software_control(
    SoftwareControls& state, const model::CameraControlUpdate& update);

// Mirror, flip and the colour rule on `pixels` in place, in one pass; `pixels` holds exactly
// width × height × 3 bytes. `level` picks the SIMD path; every level gives the same bytes.
void adjust_frame(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                  const SoftwareControls& state, domain::SimdLevel level = domain::SimdLevel::best);

// The capture thread's software step for one frame: unchanged when the state is neutral,
// else the adjusted pixels and their JPEG (quality 85). Refuses a frame whose RGB byte count
// is not width × height × 3.
std::expected<camera_backend::CapturedFrame, model::CommandError> apply_software_controls(
    camera_backend::CapturedFrame frame, const SoftwareControls& state);

}  // namespace kestrum::application
