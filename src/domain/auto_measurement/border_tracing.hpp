// Follows every border of an edge map (outer borders and hole borders, 8-connectivity) on a
// label image framed by zeros, in the order a row-major scan meets their start pixels.
// Refuses nothing; each border is capped at 2 (w + 2)(h + 2) points so a trace always ends.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::domain::auto_measurement {

// A position in ROI-plane pixels.
struct PlanePoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PlanePoint&, const PlanePoint&) = default;
};

using EdgeBorder = std::vector<PlanePoint>;

// `classes` is a class plane of detect_circle_edges; pixels of value 3 are edge pixels.
std::vector<EdgeBorder> trace_edge_borders(std::span<const std::uint8_t> classes, std::uint32_t width,
                                           std::uint32_t height);

}  // namespace kestrum::domain::auto_measurement
