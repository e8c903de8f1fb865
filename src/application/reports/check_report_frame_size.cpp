// Two 32-bit factors and 3 always fit in 64 bits today; the overflow test stays so the check
// keeps its meaning if sizes ever widen.
#include "application/reports/check_report_frame_size.hpp"

#include <string>

namespace kestrum::application {

// Checks that a byte count fits an RGB frame of the given size, and copies a frame into a drawable
// image only after that check has passed.
std::expected<void, model::CommandError> check_report_frame_size(std::uint64_t byte_count, std::uint32_t width,
                                                                 std::uint32_t height) {
  std::uint64_t expected = 0;
  // The second product runs only if the first fitted, and it builds on the value the first one
  // stored.
  if (__builtin_mul_overflow(std::uint64_t{width}, std::uint64_t{height}, &expected) ||
      __builtin_mul_overflow(expected, std::uint64_t{3}, &expected)) {
    return std::unexpected(model::CommandError::make_unrecoverable("report_frame_too_large", "Report frame is too large."));
  }
  // A 640 x 480 frame needs 640 × 480 × 3 = 921600 bytes; one byte more or less is refused. A zero
  // width or height expects 0 bytes, so an empty buffer passes.
  if (byte_count != expected) {
    return std::unexpected(model::CommandError::make_recoverable(
        "report_frame_invalid", "Expected " + std::to_string(expected) + " RGB bytes for " + std::to_string(width) +
                                    " x " + std::to_string(height) + ", received " + std::to_string(byte_count) +
                                    "."));
  }
  return {};
}

std::expected<domain::ReportImage, model::CommandError> rgb_frame_to_report_image(std::span<const std::uint8_t> rgb,
                                                                                  std::uint32_t width,
                                                                                  std::uint32_t height) {
  if (auto checked = check_report_frame_size(rgb.size(), width, height); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  // The image owns its bytes, so drawing on it leaves the caller's frame unchanged.
  return domain::ReportImage{width, height, std::vector<std::uint8_t>(rgb.begin(), rgb.end())};
}

}  // namespace kestrum::application
