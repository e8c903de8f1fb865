// Circle edge map (see circle_edge_map.hpp). The Sobel responses are computed again during
// suppression instead of keeping gradient planes; only the magnitude plane is stored. Both
// passes cover the interior only, where the responses need no mirrored neighbour, so they are
// read straight from three rows; suppression looks only at pixels at or above the low
// threshold.
#include "domain/auto_measurement/circle_edge_map.hpp"

#include <algorithm>
#include <cmath>

#include "domain/auto_measurement/float_order.hpp"

namespace kestrum::domain::auto_measurement {

namespace {

inline float bilinear_at(const float* plane, std::uint32_t width, std::uint32_t height, double x, double y) {
  x = std::clamp(x, 0.0, static_cast<double>(width) - 1.0);
  y = std::clamp(y, 0.0, static_cast<double>(height) - 1.0);
  const auto x0 = static_cast<std::uint32_t>(std::floor(x));
  const auto y0 = static_cast<std::uint32_t>(std::floor(y));
  const std::uint32_t x1 = std::min(x0 + 1, width - 1);
  const std::uint32_t y1 = std::min(y0 + 1, height - 1);
  const auto fx = static_cast<float>(x - x0);
  const auto fy = static_cast<float>(y - y0);
  const auto at = [&](std::uint32_t cx, std::uint32_t cy) { return plane[static_cast<std::size_t>(cy) * width + cx]; };
  const float top = (1.0f - fx) * at(x0, y0) + fx * at(x1, y0);
  const float bottom = (1.0f - fx) * at(x0, y1) + fx * at(x1, y1);
  return (1.0f - fy) * top + fy * bottom;
}

}  // namespace

float sample_bilinear(std::span<const float> plane, std::uint32_t width, std::uint32_t height, double x, double y) {
  return bilinear_at(plane.data(), width, height, x, y);
}

namespace {

// The 3 × 3 Sobel responses at an interior pixel, exact in integers; they equal sobel_x and
// sobel_y there, which read no mirrored neighbour.
struct Gradient {
  int gx;
  int gy;
};

inline Gradient interior_gradient(const std::uint8_t* up, const std::uint8_t* row, const std::uint8_t* down,
                                  std::uint32_t x) {
  const int right = up[x + 1] + 2 * row[x + 1] + down[x + 1];
  const int left = up[x - 1] + 2 * row[x - 1] + down[x - 1];
  const int below = down[x - 1] + 2 * down[x] + down[x + 1];
  const int above = up[x - 1] + 2 * up[x] + up[x + 1];
  return {right - left, below - above};
}

}  // namespace

std::vector<std::uint8_t> detect_circle_edges(std::span<const std::uint8_t> plane, std::uint32_t width,
                                              std::uint32_t height, double low) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> classes(count, kEdgeNone);
  if (width < 3 || height < 3) return classes;
  const double high = circle_high_threshold(low);
  const std::size_t w = width;

  // The magnitude pass also lists, in row-major order, the pixels that suppression examines.
  std::vector<float> magnitude(count, 0.0f);
  std::vector<std::uint32_t> candidates(count);
  std::size_t candidate_count = 0;
  for (std::uint32_t y = 1; y + 1 < height; ++y) {
    const std::uint8_t* row = plane.data() + w * y;
    float* out = magnitude.data() + w * y;
    for (std::uint32_t x = 1; x + 1 < width; ++x) {
      const Gradient g = interior_gradient(row - w, row, row + w, x);
      out[x] = static_cast<float>(std::abs(g.gx) + std::abs(g.gy));
    }
    for (std::uint32_t x = 1; x + 1 < width; ++x) {
      candidates[candidate_count] = static_cast<std::uint32_t>(w * y + x);
      candidate_count += static_cast<double>(out[x]) >= low ? 1 : 0;
    }
  }

  // Suppression writes the class directly: a kept pixel's thin value is its magnitude and
  // every other thin value is 0, which classifies as no edge.
  // Strong pixels in row-major order: where hysteresis starts its fills.
  std::vector<std::uint32_t> strong;
  for (std::size_t c = 0; c < candidate_count; ++c) {
    const std::uint32_t index = candidates[c];
    const auto y = static_cast<std::uint32_t>(index / w);
    const auto x = static_cast<std::uint32_t>(index % w);
    const std::uint8_t* row = plane.data() + w * y;
    const float m = magnitude[index];
    const Gradient g = interior_gradient(row - w, row, row + w, x);
    const double gx = g.gx;
    const double gy = g.gy;
    const double n = std::hypot(gx, gy);
    if (n <= kMachineEpsilon) continue;
    const double dx = gx / n;
    const double dy = gy / n;
    const float behind = bilinear_at(magnitude.data(), width, height, x - dx, y - dy);
    const float ahead = bilinear_at(magnitude.data(), width, height, x + dx, y + dy);
    if (m >= behind && m >= ahead) {
      if (static_cast<double>(m) >= high) {
        classes[index] = kEdgeStrong;
        strong.push_back(index);
      } else {
        classes[index] = kEdgeWeak;
      }
    }
  }

  std::vector<std::size_t> stack;
  for (const std::uint32_t start : strong) {
    if (classes[start] != kEdgeStrong) continue;
    classes[start] = kEdgeAccepted;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t index = stack.back();
      stack.pop_back();
      const std::uint32_t px = static_cast<std::uint32_t>(index % width);
      const std::uint32_t py = static_cast<std::uint32_t>(index / width);
      const std::uint32_t x_lo = px == 0 ? 0 : px - 1;
      const std::uint32_t y_lo = py == 0 ? 0 : py - 1;
      const std::uint32_t x_hi = std::min(px + 1, width - 1);
      const std::uint32_t y_hi = std::min(py + 1, height - 1);
      for (std::uint32_t ny = y_lo; ny <= y_hi; ++ny) {
        for (std::uint32_t nx = x_lo; nx <= x_hi; ++nx) {
          const std::size_t neighbour = static_cast<std::size_t>(ny) * width + nx;
          if (classes[neighbour] == kEdgeWeak || classes[neighbour] == kEdgeStrong) {
            classes[neighbour] = kEdgeAccepted;
            stack.push_back(neighbour);
          }
        }
      }
    }
  }
  return classes;
}

}  // namespace kestrum::domain::auto_measurement
