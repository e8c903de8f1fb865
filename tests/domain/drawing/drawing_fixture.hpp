// What the drawing tests compare against: a blank image, the set of pixels painted in one
// colour (any other change fails the test), and the line rule as written, walked point by
// point with the whole brush painted at each point.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "domain/drawing/report_image.hpp"

namespace kestrum::domain::testing {

inline constexpr std::uint8_t kBackground = 7;

inline ReportImage blank(std::uint32_t width, std::uint32_t height) {
  return ReportImage{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3, kBackground)};
}

using Pixels = std::set<std::pair<int, int>>;

// Every pixel painted in `ink`; a pixel of any colour but `ink`, `also` and the background
// fails the test.
inline Pixels painted(const ReportImage& image, RgbColour ink, std::optional<RgbColour> also = std::nullopt) {
  Pixels out;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::size_t at = (std::size_t{y} * image.width + x) * 3;
      const RgbColour pixel{image.bytes[at], image.bytes[at + 1], image.bytes[at + 2]};
      if (pixel == ink) {
        out.insert({static_cast<int>(x), static_cast<int>(y)});
      } else if (!also || pixel != *also) {
        EXPECT_EQ(pixel, (RgbColour{kBackground, kBackground, kBackground})) << x << "," << y;
      }
    }
  }
  return out;
}

inline Pixels square(int x0, int y0, int x1, int y1) {
  Pixels out;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) out.insert({x, y});
  }
  return out;
}

// The rule as written: walk every point of the line, paint the whole brush at each, skip
// what falls outside. Kept here to hold the bounded drawing to the same pixels.
inline Pixels plain_walk(int width, int height, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                         std::uint32_t thickness) {
  Pixels out;
  const std::int64_t r = thickness == 0 ? 0 : (std::int64_t{thickness} - 1) / 2;
  const std::int64_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const std::int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  std::int64_t e = dx - dy, x = x0, y = y0;
  for (;;) {
    for (std::int64_t oy = -r; oy <= r; ++oy) {
      for (std::int64_t ox = -r; ox <= r; ++ox) {
        if (x + ox >= 0 && y + oy >= 0 && x + ox < width && y + oy < height) {
          out.insert({static_cast<int>(x + ox), static_cast<int>(y + oy)});
        }
      }
    }
    if (x == x1 && y == y1) break;
    const std::int64_t e2 = 2 * e;
    if (e2 >= -dy) e -= dy, x += sx;
    if (e2 <= dx) e += dx, y += sy;
  }
  return out;
}

// The outline of a rectangle as four walked lines 3 pixels wide.
inline Pixels plain_outline(int width, int height, int x, int y, int w, int h) {
  Pixels out;
  const int r = x + w - 1, b = y + h - 1;
  for (const Pixels& edge : {plain_walk(width, height, x, y, r, y, 3), plain_walk(width, height, r, y, r, b, 3),
                             plain_walk(width, height, r, b, x, b, 3), plain_walk(width, height, x, b, x, y, 3)}) {
    out.insert(edge.begin(), edge.end());
  }
  return out;
}

// The circle as the rule builds it: all n + 1 vertices, each segment walked 3 pixels wide.
inline Pixels plain_circle(int width, int height, std::int64_t cx, std::int64_t cy, std::int64_t r, std::uint64_t n) {
  Pixels out;
  auto vertex = [&](std::uint64_t k) {
    const double a = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    return std::pair<std::int64_t, std::int64_t>{cx + static_cast<std::int64_t>(std::round(r * std::cos(a))),
                                                 cy + static_cast<std::int64_t>(std::round(r * std::sin(a)))};
  };
  auto previous = vertex(0);
  for (std::uint64_t k = 1; k <= n; ++k) {
    auto next = vertex(k);
    const Pixels segment = plain_walk(width, height, previous.first, previous.second, next.first, next.second, 3);
    out.insert(segment.begin(), segment.end());
    previous = next;
  }
  return out;
}

}  // namespace kestrum::domain::testing
