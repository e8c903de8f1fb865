// One-pixel-wide edge map of a circle tool's smoothed ROI plane: L1 gradient magnitude,
// non-maximum suppression along the gradient, double threshold and hysteresis.
// Refuses nothing; planes under 3 × 3 pixels have no interior and so no edge pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::domain::auto_measurement {

// Class plane values.
inline constexpr std::uint8_t kEdgeNone = 0;
inline constexpr std::uint8_t kEdgeWeak = 1;
inline constexpr std::uint8_t kEdgeStrong = 2;
inline constexpr std::uint8_t kEdgeAccepted = 3;

// The hysteresis threshold paired with a low threshold: three times it, at most 255.
inline double circle_high_threshold(double low) { return low * 3.0 < 255.0 ? low * 3.0 : 255.0; }

// The 32-bit float value at a real position of a float plane, bilinear between the four
// nearest samples, the position clamped into the plane.
float sample_bilinear(std::span<const float> plane, std::uint32_t width, std::uint32_t height, double x, double y);

// The class plane of a w × h plane; kEdgeAccepted marks edge pixels. high = min(3 low, 255).
std::vector<std::uint8_t> detect_circle_edges(std::span<const std::uint8_t> plane, std::uint32_t width,
                                              std::uint32_t height, double low);

}  // namespace kestrum::domain::auto_measurement
