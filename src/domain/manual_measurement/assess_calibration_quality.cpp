// A frame-size change or an unknown current size caps the grade at "check".
#include "domain/manual_measurement/assess_calibration_quality.hpp"

#include "domain/manual_measurement/usable_calibration.hpp"

namespace kestrum::domain {
namespace {

// The texts point to string literals, which live as long as the program, so a band can be copied
// and returned freely.
struct Band {
  model::CalibrationQualityLevel level;
  const char* message;
  const char* reason;
};

// Both limits are inclusive: 80.0 is good, 79.9 and 40.0 are check, 39.9 is poor. The tests run
// from the highest limit down, so the first match decides.
Band band_of(double line) {
  if (line >= kGoodCalibrationLine) {
    return {model::CalibrationQualityLevel::Good, "Calibration is usable.", "Calibration line length is good."};
  }
  if (line >= kCheckCalibrationLine) {
    return {model::CalibrationQualityLevel::Check, "Calibration should be checked.",
            "Calibration line is short. A longer line is recommended."};
  }
  // Also a line length that is not a number.
  return {model::CalibrationQualityLevel::Poor, "Calibration line is too short.",
          "Calibration line is too short. Use a longer calibration line."};
}

// Lowers "good" only. "Poor" passes through, so a short line is not graded up by a frame-size
// change.
model::CalibrationQualityLevel capped_at_check(model::CalibrationQualityLevel level) {
  return level == model::CalibrationQualityLevel::Good ? model::CalibrationQualityLevel::Check : level;
}

}  // namespace

model::CalibrationQualityResult assess_calibration_quality(const std::optional<model::CalibrationInfo>& calibration,
                                                           const std::optional<model::Size>& current_frame_size) {
  model::CalibrationQualityResult result;
  result.current_frame_size = current_frame_size;
  // Without a usable scale the line length is not graded at all, and the result carries only the
  // current frame size and the texts; the saved calibration's values are not copied.
  if (!calibration || !is_usable_scale(calibration->millimeters_per_pixel)) {
    result.quality = model::CalibrationQualityLevel::Unknown;
    result.message = "Not calibrated.";
    result.reason = "Not calibrated.";
    return result;
  }
  const Band band = band_of(calibration->pixel_distance);
  // A 120-pixel line is "good" here, but only "check" in the two branches below. Those also
  // replace the band's texts with their own, so even a "poor" grade then shows the frame-size
  // message.
  if (current_frame_size && *current_frame_size == calibration->frame_size) {
    result.quality = band.level;
    result.message = band.message;
    result.reason = band.reason;
    result.is_frame_size_matched = true;
  } else if (current_frame_size) {
    result.quality = capped_at_check(band.level);
    result.message = "Frame size changed.";
    result.reason = "Frame size changed. Recheck calibration.";
  } else {
    result.quality = capped_at_check(band.level);
    result.message = "Calibration should be checked.";
    result.reason = "Frame size is not available. Recheck calibration if the camera setup changed.";
  }
  result.pixel_distance = calibration->pixel_distance;
  result.millimeters_per_pixel = calibration->millimeters_per_pixel;
  result.saved_frame_size = calibration->frame_size;
  return result;
}

}  // namespace kestrum::domain
