// The shared basic records of frame geometry: sizes, rectangles and points in frame pixels.
// Plain values; readers accept any u32, and the operations that use them check ranges.
#pragma once

#include <cstdint>

namespace kestrum::model {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Roi {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Roi&, const Roi&) = default;
};

struct ImagePoint {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  friend bool operator==(const ImagePoint&, const ImagePoint&) = default;
};

}  // namespace kestrum::model
