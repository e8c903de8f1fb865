// A straight line from (x0, y0) to (x1, y1), both ends included, painted with a square brush
// of side 2·((thickness − 1) div 2) + 1 centred on every point of Bresenham's line: 3 gives a
// 3 × 3 brush, 1 and 2 a single pixel. Brush pixels outside the image are skipped; a
// thickness below 1 paints like 1. The work is bounded by the image, not by the line: ends far
// outside it and brushes far wider than it cost no more than a line across it.
#pragma once

#include <cstdint>

#include "domain/drawing/report_image.hpp"

namespace kestrum::domain {

// Answers the work done (rows looked at plus pixels written), which never exceeds
// height × (width + 1).
std::uint64_t draw_thick_line(ReportImage& image, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                              RgbColour colour, std::uint32_t thickness);

}  // namespace kestrum::domain
