// Which calibration may turn pixels into millimetres: one made for the frame size measured on,
// whose millimetres-per-pixel scale is finite and above 0 (subnormal scales count). Anything else
// is unusable, because the system never rescales a calibration silently: manual measurement then
// asks for a calibration and the automatic tools report pixels only. A measurement whose
// millimetre values come out non-finite treats its calibration as unusable in the same way.
//
// Usage: if (auto s = usable_scale(request.calibration, frame_size)) { mm = *s * pixels; }
#pragma once

#include <initializer_list>
#include <optional>

#include "model/geometry.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::domain {

bool is_usable_scale(double millimeters_per_pixel);

std::optional<double> usable_scale(const std::optional<model::CalibrationInfo>& calibration,
                                   const model::Size& frame_size);

bool all_finite(std::initializer_list<double> values);

}  // namespace kestrum::domain
