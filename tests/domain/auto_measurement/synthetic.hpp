// Synthetic grey planes and tools for the automatic measurement tests, built in code.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/auto_measurement.hpp"

namespace kestrum::test {

// Pixels are stored row by row without padding, and `pixels` must hold width × height entries,
// since the accessor does not check its bounds.
struct GreyPlane {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  // The cast comes before the multiplication so that the offset is not computed in 32 bits. In a
  // plane 50 wide, (2, 1) is entry 1 × 50 + 2 = 52.
  std::uint8_t& at(std::uint32_t x, std::uint32_t y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Calls `value` with column and row for each pixel, row by row from the top. The other plane
// builders go through here, so they differ only in their function.
inline GreyPlane make_plane(std::uint32_t width, std::uint32_t height,
                            const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& value) {
  GreyPlane plane{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) plane.at(x, y) = value(x, y);
  }
  return plane;
}

inline GreyPlane uniform_plane(std::uint32_t width, std::uint32_t height, std::uint8_t grey) {
  return make_plane(width, height, [grey](std::uint32_t, std::uint32_t) { return grey; });
}

// The frame of 100 rows and 50 columns whose rows 20 to 79 are grey 200, the rest 0.
inline GreyPlane bar_plane() {
  return make_plane(50, 100, [](std::uint32_t, std::uint32_t y) { return std::uint8_t(y >= 20 && y < 80 ? 200 : 0); });
}

// A filled disc (anti-aliased by 4 × 4 supersampling) of grey `inside` on `outside`.
inline GreyPlane disc_plane(std::uint32_t width, std::uint32_t height, double cx, double cy, double r,
                            std::uint8_t inside = 200, std::uint8_t outside = 30) {
  return make_plane(width, height, [=](std::uint32_t x, std::uint32_t y) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy) {
      for (int sx = 0; sx < 4; ++sx) {
        // The samples lie at 0.125, 0.375, 0.625 and 0.875 within the pixel. Pixel x thus spans x
        // to x + 1, and a centre at cx = 50 lies on the border between columns 49 and 50, not in
        // the middle of a pixel.
        const double px = x + (sx + 0.5) / 4.0 - cx;
        const double py = y + (sy + 0.5) / 4.0 - cy;
        if (px * px + py * py <= r * r) ++hits;
      }
    }
    // The grey follows the share of samples inside: 8 of 16 with the default greys gives 30 + 170
    // × 8 / 16 = 115. The difference is taken as an int, so a dark disc on a bright ground works
    // too.
    return static_cast<std::uint8_t>(std::lround(outside + (inside - outside) * hits / 16.0));
  });
}

inline model::AutoMeasurementSearchRoi search_roi(model::Roi rect,
                                                  model::AutoMeasurementSearchRoiType type =
                                                      model::AutoMeasurementSearchRoiType::EdgeDistance) {
  model::AutoMeasurementSearchRoi roi;
  roi.id = "roi-1";
  roi.name = "Search ROI 1";
  roi.roi_type = type;
  roi.rect = rect;
  roi.direction = model::AutoMeasurementDirection::Any;
  roi.polarity = model::AutoMeasurementEdgePolarity::Any;
  roi.enabled = true;
  roi.search_area_mode = model::AutoMeasurementSearchAreaMode::SearchRoi;
  // Has to match the id that make_tool gives its tool.
  roi.linked_tool_id = "tool-1";
  return roi;
}

inline model::AutoMeasurementTool make_tool(model::AutoMeasurementToolType type, model::Roi rect,
                                            model::AutoMeasurementDirection direction =
                                                model::AutoMeasurementDirection::Any) {
  using model::AutoMeasurementSearchRoiType;
  using model::AutoMeasurementToolType;
  // Width, Height, Gap and EdgeDistance tools share the EdgeDistance ROI type; the other three
  // kinds need their own. The runner answers a mismatch with NotSupported, so a new tool kind may
  // need a line here.
  AutoMeasurementSearchRoiType roi_type = AutoMeasurementSearchRoiType::EdgeDistance;
  if (type == AutoMeasurementToolType::CircleDiameter) roi_type = AutoMeasurementSearchRoiType::Circle;
  if (type == AutoMeasurementToolType::RectangleWidthHeight) roi_type = AutoMeasurementSearchRoiType::RectangleWidthHeight;
  if (type == AutoMeasurementToolType::EdgeAngle) roi_type = AutoMeasurementSearchRoiType::EdgeAngle;
  model::AutoMeasurementTool tool;
  tool.id = "tool-1";
  tool.name = "Gap A";
  tool.tool_type = type;
  tool.enabled = true;
  tool.search_roi = search_roi(rect, roi_type);
  // The direction is set on the tool only; the ROI keeps Any.
  tool.direction = direction;
  tool.polarity = model::AutoMeasurementEdgePolarity::Any;
  tool.evaluation_mode = model::AutoMeasurementEvaluationMode::MeasureOnly;
  return tool;
}

inline model::CalibrationInfo calibration(double mm_per_pixel, std::uint32_t width, std::uint32_t height,
                                          double pixel_distance = 500.0) {
  model::CalibrationInfo c;
  c.millimeters_per_pixel = mm_per_pixel;
  c.pixel_distance = pixel_distance;
  // Derived from the other two so that the three figures agree: 500 px at 0.02 mm per pixel makes
  // 10 mm. The scale is not checked, which lets tests pass zero, negative, NaN or huge values.
  c.real_distance_millimeters = pixel_distance * mm_per_pixel;
  c.frame_size = model::Size{width, height};
  return c;
}

}  // namespace kestrum::test

namespace kestrum::test {

// An RGB frame whose grey plane is exactly `plane` (equal channels keep their grey value).
inline std::vector<std::uint8_t> rgb_of(const GreyPlane& plane) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(plane.pixels.size() * 3);
  // Writes each grey value three times, giving three bytes per pixel in the same row order.
  for (std::uint8_t v : plane.pixels) rgb.insert(rgb.end(), {v, v, v});
  return rgb;
}

// Copies `part` into `frame` with its top-left corner at (x, y).
inline void paste(GreyPlane& frame, const GreyPlane& part, std::uint32_t x, std::uint32_t y) {
  // The part must fit into the frame at (x, y). A part too wide would run on into the next row,
  // and one too tall would write past the end of the pixels.
  for (std::uint32_t r = 0; r < part.height; ++r)
    for (std::uint32_t c = 0; c < part.width; ++c) frame.at(x + c, y + r) = part.pixels[r * part.width + c];
}

// A bright axis-aligned rectangle [left, right) × [top, bottom) on a dark ground.
inline GreyPlane rectangle_plane(std::uint32_t width, std::uint32_t height, std::uint32_t left, std::uint32_t top,
                                 std::uint32_t right, std::uint32_t bottom, std::uint8_t inside = 210,
                                 std::uint8_t outside = 40) {
  // The right and bottom bounds are exclusive, so the size is the plain difference: left 10 and
  // right 30 fill columns 10 to 29, which is 20 pixels.
  return make_plane(width, height, [=](std::uint32_t x, std::uint32_t y) {
    return (x >= left && x < right && y >= top && y < bottom) ? inside : outside;
  });
}

}  // namespace kestrum::test
