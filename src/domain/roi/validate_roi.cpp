// ROI size and bounds check shared by every operation that reads pixels through a ROI.
#include "domain/roi/validate_roi.hpp"

#include <string>

namespace kestrum::domain {

std::expected<void, model::CommandError> validate_roi(const model::Roi& roi, std::uint32_t frame_width,
                                                      std::uint32_t frame_height) {
  // Sides are tested before position, so a ROI that is both too small and outside answers
  // "roi_too_small".
  if (roi.width < kMinimumRoiSide || roi.height < kMinimumRoiSide) {
    return std::unexpected(
        model::CommandError::make_recoverable("roi_too_small", "ROI must be at least 5 × 5 pixels."));
  }
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
  // A sum past 32 bits would wrap to a small number: x = 4294967295 with width 5 gives 4 and would
  // pass the comparison below. Overflow therefore already counts as out of bounds.
  if (__builtin_add_overflow(roi.x, roi.width, &right) || __builtin_add_overflow(roi.y, roi.height, &bottom)) {
    return std::unexpected(
        model::CommandError::make_recoverable("roi_out_of_bounds", "ROI exceeds the frame bounds."));
  }
  // Right and bottom are exclusive: in a frame 100 wide, x = 95 with width 5 passes and x = 96
  // fails.
  if (right > frame_width || bottom > frame_height) {
    return std::unexpected(model::CommandError::make_recoverable(
        "roi_out_of_bounds", "ROI must stay inside the " + std::to_string(frame_width) + " × " +
                                 std::to_string(frame_height) + " frame."));
  }
  return {};
}

}  // namespace kestrum::domain
