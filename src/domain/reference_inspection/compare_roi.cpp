// Block difference of reference inspection; the blocks' borders are mirrored inside the blocks.
#include "domain/reference_inspection/compare_roi.hpp"

#include "domain/image/smooth_binomial3x3.hpp"
#include "domain/reference_inspection/extract_roi_block.hpp"

namespace kestrum::domain {

// Cuts two equally sized blocks out of the planes, smooths both if asked, and thresholds their
// absolute difference into a mask, passing on the extraction error when either block cannot be
// cut.
std::expected<std::vector<std::uint8_t>, model::CommandError> compare_roi(
    std::span<const std::uint8_t> reference, std::span<const std::uint8_t> current, std::uint32_t width,
    const model::Roi& roi, std::int64_t aligned_x, std::int64_t aligned_y,
    const model::ReferenceComparisonSettings& comparison) {
  auto reference_block = extract_roi_block(reference, width, roi.x, roi.y, roi.width, roi.height);
  if (!reference_block) {
    return std::unexpected(reference_block.error());
  }
  auto current_block = extract_roi_block(current, width, aligned_x, aligned_y, roi.width, roi.height);
  if (!current_block) {
    return std::unexpected(current_block.error());
  }
  if (comparison.noise_reduction_enabled) {
    *reference_block = smooth_binomial3x3(*reference_block, roi.width, roi.height);
    *current_block = smooth_binomial3x3(*current_block, roi.width, roi.height);
  }
  const int threshold = effective_pixel_threshold(comparison.pixel_threshold);
  std::vector<std::uint8_t>& mask = *reference_block;  // reused in place
  const std::uint8_t* cur = current_block->data();
  for (std::size_t i = 0; i < mask.size(); ++i) {
    // Subtracting as int keeps the sign that 8-bit values would lose. The test is strict: with a
    // threshold of 10, a difference of 10 gives 0, and 11 or -11 gives 255.
    const int difference = static_cast<int>(mask[i]) - static_cast<int>(cur[i]);
    mask[i] = (difference > threshold || -difference > threshold) ? 255 : 0;
  }
  // mask is a reference, so a plain return would copy the vector; the move hands over the buffer
  // of reference_block.
  return std::move(mask);
}

}  // namespace kestrum::domain
