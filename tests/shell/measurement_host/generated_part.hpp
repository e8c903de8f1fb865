// A generated part of known geometry for the measurement command tests and benchmark: a bar,
// a ring and a rectangle with fractional, anti-aliased edges, written as a grey binary PPM,
// and the JSON of the automatic tools that measure them.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace kestrum::testing {

constexpr double kBackground = 40.0;
constexpr double kPart = 210.0;

// Truths of the scene.
constexpr double kBarLeft = 100.25, kBarRight = 160.75, kBarTop = 60.5, kBarBottom = 199.75;
constexpr double kRingX = 450.3, kRingY = 130.6, kRingOuter = 60.0, kRingInner = 42.0;
constexpr double kRectLeft = 300.5, kRectRight = 420.5, kRectTop = 300.0, kRectBottom = 380.25;

inline double overlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }

// Coverage of pixel (x, y) by the part: exact for the boxes, 8 × 8 samples for the ring.
inline double coverage(int x, int y) {
  double box = overlap(x, x + 1, kBarLeft, kBarRight) * overlap(y, y + 1, kBarTop, kBarBottom) +
               overlap(x, x + 1, kRectLeft, kRectRight) * overlap(y, y + 1, kRectTop, kRectBottom);
  const double dx = x + 0.5 - kRingX, dy = y + 0.5 - kRingY;
  const double reach = std::sqrt(dx * dx + dy * dy);
  if (reach > kRingOuter + 1.5 || reach < kRingInner - 1.5) return box;
  int hits = 0;
  for (int sy = 0; sy < 8; ++sy) {
    for (int sx = 0; sx < 8; ++sx) {
      const double px = x + (sx + 0.5) / 8.0 - kRingX, py = y + (sy + 0.5) / 8.0 - kRingY;
      const double r2 = px * px + py * py;
      if (r2 <= kRingOuter * kRingOuter && r2 >= kRingInner * kRingInner) ++hits;
    }
  }
  return box + hits / 64.0;
}

// The scene as a binary PPM, grey (equal channels), with a faint per-frame offset so frames
// differ without moving any edge.
inline void write_scene(const std::filesystem::path& file, int width, int height, int offset) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  std::string row(static_cast<std::size_t>(width) * 3, '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double grey = kBackground + offset + (kPart - kBackground) * coverage(x, y);
      const char v = static_cast<char>(static_cast<unsigned char>(std::lround(grey)));
      row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
}

inline std::string rect_json(int x, int y, int w, int h) {
  return R"({"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"width":)" + std::to_string(w) +
         R"(,"height":)" + std::to_string(h) + "}";
}

// One tool with a Search ROI of the kind its type needs (none when `roi` is empty).
inline std::string tool_json(const std::string& id, const std::string& type, const std::string& roi,
                      bool enabled = true) {
  std::string roi_type = "edge-distance";
  if (type == "circle-diameter") roi_type = "circle";
  if (type == "rectangle-width-height") roi_type = "rectangle-width-height";
  std::string search = "null";
  if (!roi.empty()) {
    search = R"({"id":"roi-)" + id + R"(","name":"ROI )" + id + R"(","roiType":")" + roi_type + R"(","rect":)" + roi +
             R"(,"direction":"any","polarity":"any","enabled":true,"searchAreaMode":"search-roi","linkedToolId":")" +
             id + R"("})";
  }
  return R"({"id":")" + id + R"(","name":"Tool )" + id + R"(","toolType":")" + type + R"(","enabled":)" +
         (enabled ? "true" : "false") + R"(,"searchRoi":)" + search +
         R"(,"edgeSettings":{"threshold":0,"smoothingEnabled":false,"maximumEdgePoints":0,"edgeBandRatio":0,"minimumEdgePointsPerBand":0},"direction":"any","polarity":"any","evaluationMode":"measure-only","tolerance":null,"widthTolerance":null,"heightTolerance":null})";
}

inline const std::string kWidthTool = tool_json("w", "width", rect_json(80, 100, 100, 40));
inline const std::string kHeightTool = tool_json("h", "height", rect_json(110, 40, 40, 180));
inline const std::string kCircleTool = tool_json("c", "circle-diameter", rect_json(370, 50, 160, 160));
inline const std::string kRectangleTool = tool_json("r", "rectangle-width-height", rect_json(280, 280, 160, 120));

// Eight tools over the part: the four above, width and height across the rectangle, an edge
// distance over the bar and a gap across the ring.
inline std::string eight_tools_json() {
  return kWidthTool + "," + kHeightTool + "," + kCircleTool + "," + kRectangleTool + "," +
         tool_json("w2", "width", rect_json(280, 320, 160, 40)) + "," +
         tool_json("h2", "height", rect_json(340, 280, 40, 120)) + "," +
         tool_json("e", "edge-distance", rect_json(80, 100, 100, 40)) + "," +
         tool_json("g", "gap", rect_json(380, 120, 140, 20));
}

}  // namespace kestrum::testing
