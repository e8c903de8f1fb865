// A circle drawn as a closed polygon of n = max(48, 8·r) segments: vertex k (k = 0 .. n) is
// the centre plus r·cos(2πk/n) and r·sin(2πk/n), each rounded (halves away from zero) and
// held in the signed 32-bit range before the centre is added, the sum held there too; the
// n lines from vertex k − 1 to vertex k are drawn in order. A radius below 1 draws nothing.
// The count is taken in 64 bits: a radius of up to 2^31 − 1 gives up to 17,179,869,176
// segments, of which only those that can reach the image are computed.
#pragma once

#include <cstdint>

#include "domain/drawing/report_image.hpp"

namespace kestrum::domain {

// The segment count of a drawn circle of radius `radius` (whole pixels, at least 1).
std::uint64_t circle_segment_count(std::int32_t radius);

// Answers the work done (vertices computed, sector tests and the line drawing's work),
// bounded by the image rather than by the radius.
std::uint64_t draw_circle_outline(ReportImage& image, std::int32_t cx, std::int32_t cy, std::int32_t radius,
                                  RgbColour colour, std::uint32_t thickness);

}  // namespace kestrum::domain
