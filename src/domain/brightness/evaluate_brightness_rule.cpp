// Only the ROI's pixels are converted, once each, with no plane allocated.
#include "domain/brightness/evaluate_brightness_rule.hpp"

#include <cmath>
#include <string>

#include "domain/image/rgb_to_grey.hpp"
#include "domain/roi/validate_roi.hpp"
#include "domain/text/format_number.hpp"

namespace kestrum::domain {

// All refusals come before the first pixel is read, so the loop needs no checks of its own. The
// result is then derived from two totals, the affected count and the grey sum.
std::expected<model::RoiEvaluationResult, model::CommandError> evaluate_brightness_rule(
    std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height, const model::Roi& roi,
    const model::BrightnessInspectionSettings& settings) {
  // The pointer arithmetic in the loop relies on the ROI lying inside the frame.
  if (auto valid = validate_roi(roi, width, height); !valid) {
    return std::unexpected(valid.error());
  }
  // Equal bounds are allowed and accept a single grey value.
  if (settings.maximum_brightness < settings.minimum_brightness) {
    return std::unexpected(model::CommandError::make_recoverable(
        "invalid_brightness_range", "Minimum brightness cannot exceed maximum brightness."));
  }
  const double limit = settings.maximum_affected_percent;
  // The finite test is needed for NaN: it would pass both range comparisons, and percent > limit
  // would then be false for every ROI, making each one "ok".
  if (!std::isfinite(limit) || limit < 0.0 || limit > 100.0) {
    return std::unexpected(model::CommandError::make_recoverable(
        "invalid_brightness_threshold", "Maximum affected pixels must be between 0% and 100%."));
  }
  std::uint64_t pixels = 0;
  std::uint64_t expected = 0;
  // Two 32-bit sides always fit in 64 bits when multiplied, but three times that need not. A
  // wrapped product could match the length of a much shorter buffer.
  if (__builtin_mul_overflow(std::uint64_t{width}, std::uint64_t{height}, &pixels) ||
      __builtin_mul_overflow(pixels, std::uint64_t{3}, &expected)) {
    return std::unexpected(model::CommandError::make_unrecoverable(
        "invalid_rgb_frame", "The RGB frame dimensions exceed the supported memory range."));
  }
  // The length must match exactly, so rows with padding are refused. A 640 × 480 frame needs
  // 921600 bytes.
  if (static_cast<std::uint64_t>(rgb.size()) != expected) {
    return std::unexpected(model::CommandError::make_recoverable(
        "invalid_rgb_frame", "Expected " + std::to_string(expected) + " RGB bytes for a " + std::to_string(width) +
                                 " × " + std::to_string(height) + " frame, received " +
                                 std::to_string(rgb.size()) + "."));
  }

  // The ROI lies inside a frame whose byte count fits 64 bits, so the offsets below cannot
  // overflow.
  const std::uint8_t low = settings.minimum_brightness;
  const std::uint8_t high = settings.maximum_brightness;
  std::uint64_t affected = 0;
  std::uint64_t sum = 0;
  for (std::uint32_t r = 0; r < roi.height; ++r) {
    // Start of the ROI's row r in the packed frame. With width 100, roi.x 10 and roi.y 2, row 0
    // starts at byte (200 + 10) × 3 = 630.
    const std::uint8_t* p = rgb.data() + (std::uint64_t{roi.y + r} * width + roi.x) * 3;
    std::uint64_t row_sum = 0;
    std::uint32_t row_affected = 0;
    for (std::uint32_t c = 0; c < roi.width; ++c, p += 3) {
      const std::uint8_t grey = grey_of_pixel(p[0], p[1], p[2]);
      row_sum += grey;
      // Adds 0 or 1 without a branch. As low <= high, at most one comparison holds, and a row's
      // count cannot exceed roi.width, so 32 bits suffice.
      row_affected += static_cast<std::uint32_t>(grey < low) | static_cast<std::uint32_t>(grey > high);
    }
    sum += row_sum;
    affected += row_affected;
  }

  const std::uint64_t inspected = std::uint64_t{roi.width} * roi.height;
  const double percent = static_cast<double>(affected) / static_cast<double>(inspected) * 100.0;
  const double average = static_cast<double>(sum) / static_cast<double>(inspected);

  model::RoiEvaluationResult result;
  result.mode = model::RoiEvaluationMode::BrightnessRange;
  // A share equal to the limit is still ok. The unrounded percentage is compared, so 2.501 against
  // a limit of 2.5 is "ng" although the message shows 2.50%.
  result.status = percent > limit ? "ng" : "ok";
  result.difference_percent = percent;
  result.threshold_percent = limit;
  result.affected_pixels = affected;
  result.inspected_pixels = inspected;
  result.average_brightness = average;
  result.message = format_fixed(percent, 2) + "% of ROI pixels are outside brightness " + std::to_string(low) +
                   "–" + std::to_string(high) + "; average brightness is " + format_fixed(average, 1) + ".";
  result.roi = roi;
  return result;
}

}  // namespace kestrum::domain
