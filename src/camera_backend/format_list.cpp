// Listing order of camera modes and the source format texts.
#include "camera_backend/format_list.hpp"

#include <algorithm>
#include <optional>

namespace kestrum::camera_backend {

// Maps between source formats and their texts, and sorts mode lists. Both lookups rest on one
// shared rule: the enum's order is the order of the text table, so a format's value is its index
// there, for example nv12 = 2 gives "NV12".
std::string_view source_format_text(SourceFormat format) { return kSourceFormatTexts[static_cast<std::size_t>(format)]; }

std::optional<SourceFormat> source_format_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kSourceFormatTexts.size(); ++i) {
    if (kSourceFormatTexts[i] == text) return static_cast<SourceFormat>(i);
  }
  return std::nullopt;
}

// Widening before the multiplication keeps large pixel counts from wrapping; 1920x1080 (2073600)
// lists before 1280x720 (921600).
std::vector<model::CameraFormat> sort_camera_formats(std::vector<model::CameraFormat> formats) {
  std::stable_sort(formats.begin(), formats.end(), [](const model::CameraFormat& a, const model::CameraFormat& b) {
    const std::uint64_t pa = std::uint64_t{a.width} * a.height;
    const std::uint64_t pb = std::uint64_t{b.width} * b.height;
    if (pa != pb) return pa > pb;
    if (a.fps != b.fps) return a.fps > b.fps;
    return a.source_format < b.source_format;
  });
  // std::unique drops only neighbouring repeats, so it has to follow the sort.
  formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
  return formats;
}

}  // namespace kestrum::camera_backend
