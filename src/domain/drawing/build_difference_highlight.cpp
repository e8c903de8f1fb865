// One mask covers every NG ROI, so a single call paints them all; the mask is computed only
// when some NG ROI lies inside the frame, so an all-ok inspection needs no reference frame.
#include "domain/drawing/build_difference_highlight.hpp"

#include <algorithm>

#include "domain/reference_inspection/build_ng_evidence_mask.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> build_difference_highlight(
    ReportImage& image, std::span<const std::uint8_t> current_rgb,
    std::optional<std::span<const std::uint8_t>> reference_rgb, const model::ReferenceInspectionResult& result) {
  const bool any_ng = std::ranges::any_of(result.roi_results, [](const auto& roi) {
    return roi.decision == model::ReferenceInspectionDecision::Ng && !roi.out_of_bounds;
  });
  if (!any_ng) return {};
  if (image.width != result.frame_size.width || image.height != result.frame_size.height) {
    return std::unexpected(model::CommandError::make_recoverable(
        "inspection_evidence_size_mismatch", "Inspection evidence dimensions do not match the result."));
  }
  if (!reference_rgb) {
    return std::unexpected(model::CommandError::make_recoverable(
        "inspection_reference_evidence_missing", "NG highlighting requires the original reference evidence."));
  }
  auto mask = build_ng_evidence_mask(*reference_rgb, current_rgb, result);
  if (!mask) return std::unexpected(std::move(mask.error()));
  const std::size_t pixels =
      std::min({mask->size(), std::size_t{image.width} * image.height, image.bytes.size() / 3});
  for (std::size_t i = 0; i < pixels; ++i) {
    if ((*mask)[i] == 0) continue;
    image.bytes[i * 3] = kNgEvidenceColour.r;
    image.bytes[i * 3 + 1] = kNgEvidenceColour.g;
    image.bytes[i * 3 + 2] = kNgEvidenceColour.b;
  }
  return {};
}

}  // namespace kestrum::domain
