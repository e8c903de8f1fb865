// A generated scene for the reference commands: a blob texture (structure at every scale, so
// alignment finds it), its copy moved by an offset with a dark blemish in one ROI, and the
// JSON of the ROIs and inspection settings that go with it. Written as grey binary PPMs for
// the folder camera.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "domain/reference_inspection/synthetic_planes.hpp"

namespace kestrum::testing {

struct SceneRoi {
  const char* id;
  int x, y, width, height;
  bool alignment;
};

inline void write_grey_ppm(const std::filesystem::path& file, const std::vector<std::uint8_t>& grey, int width,
                           int height) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (const std::uint8_t v : grey) {
    const char c = static_cast<char>(v);
    out.write(&c, 1).write(&c, 1).write(&c, 1);
  }
}

inline std::vector<std::uint8_t> scene_plane(int width, int height) {
  return domain::testing::blob_texture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 7);
}

// The scene moved by (dx, dy), with a dark square of `side` pixels at (x, y) of the moved frame.
inline std::vector<std::uint8_t> blemished_shift(const std::vector<std::uint8_t>& plane, int width, int height, int dx,
                                                 int dy, int x, int y, int side) {
  auto moved = domain::testing::shifted(plane, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                        dx, dy);
  for (int row = y; row < y + side; ++row) {
    for (int col = x; col < x + side; ++col) moved[static_cast<std::size_t>(row) * width + col] = 10;
  }
  return moved;
}

inline std::string rois_json(const std::vector<SceneRoi>& rois) {
  std::string out = "[";
  for (const SceneRoi& r : rois) {
    if (out.size() > 1) out += ",";
    out += std::string(R"({"id":")") + r.id + R"(","name":"ROI )" + r.id + R"(","rect":{"x":)" + std::to_string(r.x) +
           R"(,"y":)" + std::to_string(r.y) + R"(,"width":)" + std::to_string(r.width) + R"(,"height":)" +
           std::to_string(r.height) + R"(},"isAlignmentRoi":)" + (r.alignment ? "true" : "false") + "}";
  }
  return out + "]";
}

// The request of inspect_reference for a reference (its JSON) and the ROIs, alignment on the
// first ROI marked for it.
inline std::string inspection_request_json(const std::string& reference, const std::vector<SceneRoi>& rois,
                                           bool alignment = true) {
  std::string alignment_roi = "null";
  for (const SceneRoi& r : rois) {
    if (r.alignment) {
      alignment_roi = std::string("\"") + r.id + "\"";
      break;
    }
  }
  return R"({"reference":)" + reference + R"(,"rois":)" + rois_json(rois) +
         R"(,"comparison":{"differenceThresholdPercent":2,"pixelThreshold":40,"noiseReductionEnabled":true},)"
         R"("alignment":{"enabled":)" + (alignment ? "true" : "false") + R"(,"alignmentRoiId":)" + alignment_roi +
         R"(,"maximumSearchRangePixels":40,"minimumScore":0.5,"localRefinementEnabled":false,)"
         R"("localSearchRangePixels":0,"minimumLocalMatchScore":0.5}})";
}

}  // namespace kestrum::testing
