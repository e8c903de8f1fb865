// The usable-calibration rule shared by manual and automatic measurement.
#include "domain/manual_measurement/usable_calibration.hpp"

#include <algorithm>
#include <cmath>

namespace kestrum::domain {

// NaN and infinity fail the first test, zero and negative scales the second.
bool is_usable_scale(double millimeters_per_pixel) {
  return std::isfinite(millimeters_per_pixel) && millimeters_per_pixel > 0.0;
}

// The sizes must be equal, not just proportional: a calibration made at 1920 by 1080 gives no
// scale at 960 by 540.
std::optional<double> usable_scale(const std::optional<model::CalibrationInfo>& calibration,
                                   const model::Size& frame_size) {
  if (!calibration || calibration->frame_size != frame_size || !is_usable_scale(calibration->millimeters_per_pixel)) {
    return std::nullopt;
  }
  return calibration->millimeters_per_pixel;
}

// True for an empty list.
bool all_finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace kestrum::domain
