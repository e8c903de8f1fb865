// Border following on a framed label image (see border_tracing.hpp). The steps are the
// classic border-following procedure of Suzuki and Abe without the border hierarchy. A traced
// pixel is marked negative only when its right neighbour is a 0-pixel that this step's
// neighbour search passed over: that is the border the pixel's right side lies on, and no
// hole border may start there again. A right neighbour that is 0 but lies on the far side of
// the trace (the hole of a ring one pixel wide) still starts its own hole border.
#include "domain/auto_measurement/border_tracing.hpp"

#include <limits>

#include "domain/auto_measurement/circle_edge_map.hpp"

namespace kestrum::domain::auto_measurement {
namespace {

// Direction numbers 0..7 turn clockwise on screen (y grows downwards).
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

int direction_between(std::int64_t from, std::int64_t to, std::int64_t stride) {
  const std::int64_t delta = to - from;
  for (int d = 0; d < 8; ++d) {
    if (kDx[d] + kDy[d] * stride == delta) return d;
  }
  return 0;
}

}  // namespace

std::vector<EdgeBorder> trace_edge_borders(std::span<const std::uint8_t> classes, std::uint32_t width,
                                           std::uint32_t height) {
  std::vector<EdgeBorder> borders;
  const std::int64_t stride = static_cast<std::int64_t>(width) + 2;
  const std::int64_t rows = static_cast<std::int64_t>(height) + 2;
  std::vector<std::int32_t> labels(static_cast<std::size_t>(stride * rows), 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (classes[static_cast<std::size_t>(y) * width + x] == kEdgeAccepted) {
        labels[static_cast<std::size_t>((y + 1) * stride + x + 1)] = 1;
      }
    }
  }
  const std::size_t max_points = static_cast<std::size_t>(2 * stride * rows);
  std::int32_t nbd = 1;
  std::int64_t offsets[8];
  for (int d = 0; d < 8; ++d) offsets[d] = kDx[d] + kDy[d] * stride;

  const auto to_point = [stride](std::int64_t index) {
    return PlanePoint{static_cast<double>(index % stride - 1), static_cast<double>(index / stride - 1)};
  };

  for (std::int64_t row = 1; row <= static_cast<std::int64_t>(height); ++row) {
    for (std::int64_t col = 1; col <= static_cast<std::int64_t>(width); ++col) {
      const std::int64_t p = row * stride + col;
      const std::int32_t v = labels[static_cast<std::size_t>(p)];
      int start_direction;
      if (v == 1 && labels[static_cast<std::size_t>(p - 1)] == 0) {
        start_direction = 4;
      } else if (v >= 1 && labels[static_cast<std::size_t>(p + 1)] == 0) {
        start_direction = 0;
      } else {
        continue;
      }
      if (nbd == std::numeric_limits<std::int32_t>::max()) return borders;
      ++nbd;

      std::int64_t q = -1;
      for (int step = 1; step <= 8; ++step) {
        const int d = (start_direction + step) % 8;
        if (labels[static_cast<std::size_t>(p + offsets[d])] != 0) {
          q = p + offsets[d];
          break;
        }
      }
      EdgeBorder border;
      if (q < 0) {
        labels[static_cast<std::size_t>(p)] = -nbd;
        border.push_back(to_point(p));
        borders.push_back(std::move(border));
        continue;
      }

      std::int64_t previous = q;
      std::int64_t current = p;
      while (border.size() < max_points) {
        const int back = direction_between(current, previous, stride);
        std::int64_t next = previous;
        bool right_examined_zero = false;
        for (int step = 1; step <= 8; ++step) {
          const int d = (back - step + 8) % 8;
          if (labels[static_cast<std::size_t>(current + offsets[d])] != 0) {
            next = current + offsets[d];
            break;
          }
          if (d == 0) right_examined_zero = true;
        }
        std::int32_t& label = labels[static_cast<std::size_t>(current)];
        if (right_examined_zero) {
          label = -nbd;
        } else if (label == 1) {
          label = nbd;
        }
        border.push_back(to_point(current));
        if (next == p && current == q) break;
        previous = current;
        current = next;
      }
      borders.push_back(std::move(border));
    }
  }
  return borders;
}

}  // namespace kestrum::domain::auto_measurement
