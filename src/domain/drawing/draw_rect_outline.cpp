// Four thick lines, clockwise from the top-left corner. Coordinates beyond the signed 32-bit
// range of the line drawing are held at its largest value rather than wrapped to negative
// ones, which would put the edge on the wrong side of the image.
#include "domain/drawing/draw_rect_outline.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "domain/drawing/draw_thick_line.hpp"

namespace kestrum::domain {
namespace {

std::int32_t as_coordinate(std::uint64_t value) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t saturating_end(std::uint32_t start, std::uint32_t length) {
  const std::uint64_t sum = std::uint64_t{start} + length;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max())) - 1;
}

}  // namespace

void draw_rect_outline(ReportImage& image, const model::Roi& rect, RgbColour colour) {
  if (rect.width == 0 || rect.height == 0) return;
  const std::int32_t left = as_coordinate(rect.x);
  const std::int32_t top = as_coordinate(rect.y);
  const std::int32_t right = as_coordinate(saturating_end(rect.x, rect.width));
  const std::int32_t bottom = as_coordinate(saturating_end(rect.y, rect.height));
  draw_thick_line(image, left, top, right, top, colour, kOutlineThickness);
  draw_thick_line(image, right, top, right, bottom, colour, kOutlineThickness);
  draw_thick_line(image, right, bottom, left, bottom, colour, kOutlineThickness);
  draw_thick_line(image, left, bottom, left, top, colour, kOutlineThickness);
}

}  // namespace kestrum::domain
