// The image the report drawing works on: an owned RGB frame (3 bytes per pixel, rows top to
// bottom, pixel (x, y) at (y × width + x) × 3) and a colour of three bytes. Drawing changes
// the image in place.
#pragma once

#include <cstdint>

#include "model/frame.hpp"

namespace kestrum::domain {

using ReportImage = model::RgbFrame;

struct RgbColour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

}  // namespace kestrum::domain
