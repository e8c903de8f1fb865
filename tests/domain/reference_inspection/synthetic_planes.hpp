// Synthetic grey planes and RGB frames for the engine tests: seeded blob textures with
// structure at every pyramid scale, shifted copies, stripes and flat fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace kestrum::domain::testing {

using Bytes = std::vector<std::uint8_t>;

// Overlapping rectangles of random size (6 … 70 pixels) and brightness on a mid-grey field,
// with a little pixel noise: distinctive at full and at coarse resolution.
inline Bytes blob_texture(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int> v(std::size_t{w} * h, 128);
  const int blobs = static_cast<int>(std::size_t{w} * h / 400) + 8;
  for (int b = 0; b < blobs; ++b) {
    const int bw = 6 + static_cast<int>(rng() % 65), bh = 6 + static_cast<int>(rng() % 65);
    const int bx = static_cast<int>(rng() % w) - bw / 2, by = static_cast<int>(rng() % h) - bh / 2;
    const int delta = static_cast<int>(rng() % 81) - 40;
    for (int y = std::max(by, 0); y < std::min<int>(by + bh, h); ++y)
      for (int x = std::max(bx, 0); x < std::min<int>(bx + bw, w); ++x) v[std::size_t(y) * w + x] += delta;
  }
  Bytes out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    out[i] = static_cast<std::uint8_t>(std::clamp(v[i] + static_cast<int>(rng() % 7) - 3, 0, 255));
  return out;
}

// The plane with its content moved by (dx, dy); uncovered pixels take `fill`.
inline Bytes shifted(const Bytes& plane, std::uint32_t w, std::uint32_t h, int dx, int dy, std::uint8_t fill = 128) {
  Bytes out(plane.size(), fill);
  for (int y = 0; y < static_cast<int>(h); ++y)
    for (int x = 0; x < static_cast<int>(w); ++x) {
      const int sx = x - dx, sy = y - dy;
      if (sx >= 0 && sy >= 0 && sx < static_cast<int>(w) && sy < static_cast<int>(h))
        out[std::size_t(y) * w + x] = plane[std::size_t(sy) * w + sx];
    }
  return out;
}

inline Bytes grey_to_rgb(const Bytes& grey) {
  Bytes rgb(grey.size() * 3);
  for (std::size_t i = 0; i < grey.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey[i];
  return rgb;
}

}  // namespace kestrum::domain::testing
