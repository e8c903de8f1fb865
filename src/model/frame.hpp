// Frames as plain data. An RGB frame held by value: width, height and exactly width × height
// × 3 bytes (R, G, B, rows top to bottom, no row padding); whoever builds one checks the byte
// count. The frames the preview shows and the evidence operations take of them, with the
// frame-source generation they were taken at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::model {

struct RgbFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const RgbFrame&, const RgbFrame&) = default;
};

// The newest frame as taken for the preview.
struct PreviewFrame {
  std::vector<std::uint8_t> jpeg;
  std::string camera_name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t sequence = 0;
  std::uint64_t captured_at_ms = 0;
  std::uint64_t source_generation = 0;
  bool native = false;
};

// One frozen frame taken for an operation: the frame as the preview holds it, with its RGB
// pixels decoded.
struct FrameEvidence : PreviewFrame {
  std::vector<std::uint8_t> rgb;
};

// The pixels of a piece of evidence alone, for work that needs no JPEG.
struct RgbFrameEvidence {
  std::vector<std::uint8_t> rgb;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t sequence = 0;
};

}  // namespace kestrum::model
