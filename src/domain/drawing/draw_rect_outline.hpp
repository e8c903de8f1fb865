// The outline of a rectangle drawn with lines 3 pixels thick along its four edges: left at
// x, top at y, right at x + width − 1, bottom at y + height − 1 (the sums saturate at the
// largest 32-bit value first). A rectangle of width or height 0 draws nothing.
#pragma once

#include "domain/drawing/report_image.hpp"
#include "model/geometry.hpp"

namespace kestrum::domain {

inline constexpr std::uint32_t kOutlineThickness = 3;

void draw_rect_outline(ReportImage& image, const model::Roi& rect, RgbColour colour);

}  // namespace kestrum::domain
