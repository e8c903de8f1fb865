// An RGB frame held by value: width, height and exactly width × height × 3 bytes (R, G, B,
// rows top to bottom, no row padding). Plain data; whoever builds one checks the byte count.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrum::model {

struct RgbFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const RgbFrame&, const RgbFrame&) = default;
};

}  // namespace kestrum::model
