// Rendering of anti-aliased synthetic parts for the automatic measurement benchmarks: shapes
// are drawn by their exact area coverage of each pixel (pixel (x, y) covers [x, x+1) × [y, y+1)),
// plus seeded Gaussian noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/auto_measurement.hpp"

namespace kestrum::bench {

// Keeps a grey image in double precision while shapes are blended into it, then samples it to 8
// bits, and builds the tool settings with which that image is measured. Fills change the buffer in
// place, so a later shape covers an earlier one and the order of calls matters. Sampling leaves
// the buffer untouched, so one drawing can be sampled again with another noise level or seed.
// Rounding happens just there, so partly covered edge pixels keep their exact blend until then.
struct Canvas {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<double> value;

  Canvas(std::uint32_t w, std::uint32_t h, double background) : width(w), height(h), value(std::size_t{w} * h, background) {}

  double& at(std::uint32_t x, std::uint32_t y) { return value[std::size_t{y} * width + x]; }

  // Blends `grey` over the pixels by their coverage of [x0, x1) × [y0, y1).
  void fill_box(double x0, double y0, double x1, double y1, double grey) {
    // Clamped while still a double, because converting a negative or too large value to an
    // unsigned integer is undefined. A box wholly outside the canvas gives an empty range.
    const auto lo_x = static_cast<std::uint32_t>(std::clamp(std::floor(x0), 0.0, double(width)));
    const auto hi_x = static_cast<std::uint32_t>(std::clamp(std::ceil(x1), 0.0, double(width)));
    const auto lo_y = static_cast<std::uint32_t>(std::clamp(std::floor(y0), 0.0, double(height)));
    const auto hi_y = static_cast<std::uint32_t>(std::clamp(std::ceil(y1), 0.0, double(height)));
    for (std::uint32_t y = lo_y; y < hi_y; ++y) {
      // Overlap of the row with the box: with y0 = 25.3, row 25 gets 26 - 25.3 = 0.7. The outer
      // max turns an inverted box into zero coverage.
      const double cy = std::max(0.0, std::min(y + 1.0, y1) - std::max(double(y), y0));
      for (std::uint32_t x = lo_x; x < hi_x; ++x) {
        const double cx = std::max(0.0, std::min(x + 1.0, x1) - std::max(double(x), x0));
        const double c = cx * cy;
        at(x, y) = at(x, y) * (1.0 - c) + grey * c;
      }
    }
  }

  // Blends `grey` over a disc; coverage from 8 × 8 supersampling.
  void fill_disc(double cx, double cy, double r, double grey) {
    const auto lo_x = static_cast<std::uint32_t>(std::max(0.0, std::floor(cx - r - 1)));
    const auto hi_x = static_cast<std::uint32_t>(std::min(double(width), std::ceil(cx + r + 1)));
    const auto lo_y = static_cast<std::uint32_t>(std::max(0.0, std::floor(cy - r - 1)));
    const auto hi_y = static_cast<std::uint32_t>(std::min(double(height), std::ceil(cy + r + 1)));
    for (std::uint32_t y = lo_y; y < hi_y; ++y) {
      for (std::uint32_t x = lo_x; x < hi_x; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 8; ++sy) {
          for (int sx = 0; sx < 8; ++sx) {
            // Samples sit at the centres of the sub-cells (1/16, 3/16 ... 15/16), symmetric within
            // the pixel, so the disc is not shifted to one side.
            const double px = x + (sx + 0.5) / 8.0 - cx;
            const double py = y + (sy + 0.5) / 8.0 - cy;
            if (px * px + py * py <= r * r) ++hits;
          }
        }
        // Coverage moves in steps of 1/64: 48 hits give 0.75, which blends 205 over 45 to 165.
        const double c = hits / 64.0;
        at(x, y) = at(x, y) * (1.0 - c) + grey * c;
      }
    }
  }

  std::vector<std::uint8_t> grey(double noise_sigma, std::uint32_t seed) const {
    std::mt19937 rng(seed);
    // The distribution requires a positive deviation, so 1.0 fills in for zero noise and is then
    // never drawn from.
    std::normal_distribution<double> noise(0.0, noise_sigma > 0.0 ? noise_sigma : 1.0);
    std::vector<std::uint8_t> out(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      const double v = value[i] + (noise_sigma > 0.0 ? noise(rng) : 0.0);
      // Clamped before narrowing, so 258.4 becomes 255 instead of wrapping to 2.
      out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
    return out;
  }
};

inline model::AutoMeasurementTool bench_tool(const char* id, model::AutoMeasurementToolType type, model::Roi rect,
                                             model::AutoMeasurementDirection direction) {
  using model::AutoMeasurementSearchRoiType;
  using model::AutoMeasurementToolType;
  model::AutoMeasurementTool tool;
  tool.id = id;
  tool.name = id;
  tool.tool_type = type;
  tool.enabled = true;
  tool.direction = direction;
  tool.polarity = model::AutoMeasurementEdgePolarity::Any;
  tool.evaluation_mode = model::AutoMeasurementEvaluationMode::MeasureOnly;
  model::AutoMeasurementSearchRoi roi;
  roi.id = std::string(id) + "-roi";
  roi.name = roi.id;
  // Every type other than circle and rectangle, the width tool included, gets the edge-distance
  // region.
  roi.roi_type = type == AutoMeasurementToolType::CircleDiameter           ? AutoMeasurementSearchRoiType::Circle
                 : type == AutoMeasurementToolType::RectangleWidthHeight ? AutoMeasurementSearchRoiType::RectangleWidthHeight
                                                                          : AutoMeasurementSearchRoiType::EdgeDistance;
  roi.rect = rect;
  // Stays Any even when the tool itself is given a direction.
  roi.direction = model::AutoMeasurementDirection::Any;
  roi.polarity = model::AutoMeasurementEdgePolarity::Any;
  roi.enabled = true;
  roi.search_area_mode = model::AutoMeasurementSearchAreaMode::SearchRoi;
  roi.linked_tool_id = id;
  tool.search_roi = roi;
  return tool;
}

}  // namespace kestrum::bench
