// ROI copy row by row; smoothing mirrors at the ROI's own borders.
#include "domain/image/extract_roi_plane.hpp"

#include <algorithm>

#include "domain/image/smooth_binomial3x3.hpp"

namespace kestrum::domain {

// Copies the ROI into a tightly packed plane and returns that copy or a smoothed version of it.
std::vector<std::uint8_t> extract_roi_plane(std::span<const std::uint8_t> plane, std::uint32_t plane_width,
                                            const model::Roi& roi, bool smooth) {
  const std::size_t w = roi.width;
  std::vector<std::uint8_t> out(w * roi.height);
  for (std::uint32_t r = 0; r < roi.height; ++r) {
    // Widened before the sum and product so that neither wraps at 32 bits; plane width 10 with ROI
    // x 3, y 2 puts row 1 at offset 33.
    const std::size_t offset = (static_cast<std::size_t>(roi.y) + r) * plane_width + roi.x;
    std::copy_n(plane.data() + offset, w, out.data() + w * r);
  }
  if (smooth && roi.width >= 2 && roi.height >= 2) {
    return smooth_binomial3x3(out, roi.width, roi.height);
  }
  return out;
}

}  // namespace kestrum::domain
