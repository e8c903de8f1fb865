// Circle edge map (see circle_edge_map.hpp). The Sobel responses are computed again during
// suppression instead of keeping gradient planes; only the magnitude plane is stored.
#include "domain/auto_measurement/circle_edge_map.hpp"

#include <algorithm>
#include <cmath>

#include "domain/auto_measurement/common.hpp"
#include "domain/image/sobel.hpp"

namespace kestrum::domain::auto_measurement {

float sample_bilinear(std::span<const float> plane, std::uint32_t width, std::uint32_t height, double x, double y) {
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

std::vector<std::uint8_t> detect_circle_edges(std::span<const std::uint8_t> plane, std::uint32_t width,
                                              std::uint32_t height, double low) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> classes(count, kEdgeNone);
  if (width < 3 || height < 3) return classes;
  const double high = circle_high_threshold(low);

  std::vector<float> magnitude(count, 0.0f);
  for (std::uint32_t y = 1; y + 1 < height; ++y) {
    for (std::uint32_t x = 1; x + 1 < width; ++x) {
      const double gx = sobel_x(plane, width, height, x, y);
      const double gy = sobel_y(plane, width, height, x, y);
      magnitude[static_cast<std::size_t>(y) * width + x] = static_cast<float>(std::fabs(gx) + std::fabs(gy));
    }
  }

  // Suppression writes the class directly: a kept pixel's thin value is its magnitude and
  // every other thin value is 0, which classifies as no edge.
  for (std::uint32_t y = 1; y + 1 < height; ++y) {
    for (std::uint32_t x = 1; x + 1 < width; ++x) {
      const std::size_t index = static_cast<std::size_t>(y) * width + x;
      const float m = magnitude[index];
      if (static_cast<double>(m) < low) continue;
      const double gx = sobel_x(plane, width, height, x, y);
      const double gy = sobel_y(plane, width, height, x, y);
      const double n = std::hypot(gx, gy);
      if (n <= kMachineEpsilon) continue;
      const double dx = gx / n;
      const double dy = gy / n;
      const float behind = sample_bilinear(magnitude, width, height, x - dx, y - dy);
      const float ahead = sample_bilinear(magnitude, width, height, x + dx, y + dy);
      if (m >= behind && m >= ahead) {
        classes[index] = static_cast<double>(m) >= high ? kEdgeStrong : kEdgeWeak;
      }
    }
  }

  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < count; ++start) {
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
