// Test JPEGs: a small real picture, and the same bytes with the size in its frame header
// rewritten, so a reader that trusts the header can be caught allocating for the claim.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "camera_backend/jpeg/jpeg_codec.hpp"

namespace kestrum::testing {

// A width × height picture of a diagonal gradient at quality 90.
inline std::vector<std::uint8_t> gradient_jpeg(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = (std::size_t{y} * width + x) * 3;
      rgb[at] = static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
      rgb[at + 1] = static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
      rgb[at + 2] = 128;
    }
  }
  return camera_backend::encode_jpeg_rgb(rgb, width, height, 90, 4096).value();
}

// `jpeg` with the baseline frame header (SOF0) claiming width × height.
inline std::vector<std::uint8_t> with_claimed_size(std::vector<std::uint8_t> jpeg, std::uint16_t width,
                                                   std::uint16_t height) {
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
      return jpeg;
    }
  }
  throw std::runtime_error("no baseline frame header");
}

}  // namespace kestrum::testing
