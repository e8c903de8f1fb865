/*
 * Checks a Search ROI's rectangle against the capture frame in two steps, the frame size first and
 * the shared ROI rules second, and hands back the first failure.
 */
#include "domain/validation/validate_search_roi_rect.hpp"

#include "domain/roi/validate_roi.hpp"

namespace kestrum::domain {

model::CommandError recipe_frame_size_required_error() {
  return model::CommandError::make_recoverable("recipe_frame_size_required",
                                               "ROI definitions require a capture frame size.");
}

std::expected<void, model::CommandError> validate_search_roi_rect(const model::Roi& rect, std::uint32_t frame_width,
                                                                  std::uint32_t frame_height) {
  // One zero side is enough: a 640 by 0 frame is refused before validate_roi sees the rectangle.
  if (frame_width == 0 || frame_height == 0) return std::unexpected(recipe_frame_size_required_error());
  return validate_roi(rect, frame_width, frame_height);
}

}  // namespace kestrum::domain
