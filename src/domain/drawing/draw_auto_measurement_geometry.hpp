// The geometry of one automatic-measurement tool result over the frame, in the colour of its
// status ((86, 215, 170) for not-run, measured, ok and not-evaluated; (255, 190, 92) for
// not-supported and warning; (245, 82, 73) for ng and error), every line 3 pixels wide:
// - a rectangle's outline at max(left, 0), max(top, 0) with size max(right − left, 0) by
//   max(bottom − top, 0);
// - a circle as the polygon of draw_circle_outline, nothing for a radius that rounds below 1;
// - an edge pair's fitted edges whose four coordinates are finite; when neither is, two lines
//   across the bounding box of its finite edge points at the two positions (vertical lines
//   for a horizontal direction, horizontal ones otherwise), nothing without such points;
// - nothing for "none".
// Coordinates are rounded and held as pixel_coordinate.hpp says.
#pragma once

#include <cstdint>

#include "domain/drawing/report_image.hpp"
#include "model/auto_measurement_results.hpp"

namespace kestrum::domain {

RgbColour auto_measurement_status_colour(model::AutoMeasurementResultStatus status);

// Answers the work done, bounded by the image rather than by the geometry's sizes.
std::uint64_t draw_auto_measurement_geometry(ReportImage& image, const model::AutoMeasurementToolResult& tool);

}  // namespace kestrum::domain
