// The drawing of a measurement report on the frozen frame: the calibration line from its
// point1 to point2 in (40, 220, 220), one pixel wide, then every result in list order in
// (207, 128, 255), 3 pixels wide: a line, a rectangle's outline, an angle's two arms, a
// circle as the closed polygon of draw_circle_outline (its three points as a triangle when the
// metrics are not a circle's), a polygon's edges, closed from 3 points on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "domain/drawing/draw_circle_outline.hpp"
#include "domain/drawing/report_image.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain {

inline constexpr RgbColour kCalibrationLineColour{40, 220, 220};
inline constexpr RgbColour kMeasurementColour{207, 128, 255};
inline constexpr std::uint32_t kCalibrationLineThickness = 2;
inline constexpr std::uint32_t kMeasurementThickness = 3;


// Answers the work done (circle vertices, sector tests and the line drawing's work), bounded
// by the image and the number of shapes rather than by their sizes.
std::uint64_t draw_manual_measurements(ReportImage& image, const std::optional<model::CalibrationInfo>& calibration,
                                       std::span<const model::ManualMeasurementResult> results);

}  // namespace kestrum::domain
