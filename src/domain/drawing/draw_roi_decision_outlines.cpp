// A negative aligned position is held at the image edge rather than skipped, so that a ROI
// pushed partly off the frame still shows where it was looked for.
#include "domain/drawing/draw_roi_decision_outlines.hpp"

#include <algorithm>

#include "domain/drawing/draw_rect_outline.hpp"

namespace kestrum::domain {

RgbColour decision_colour(model::ReferenceInspectionDecision decision) {
  switch (decision) {
    case model::ReferenceInspectionDecision::Ok: return kDecisionOkColour;
    case model::ReferenceInspectionDecision::Ng: return kDecisionNgColour;
    case model::ReferenceInspectionDecision::Failed: break;
  }
  return kDecisionFailedColour;
}

void draw_roi_decision_outlines(ReportImage& image, const model::ReferenceInspectionResult& result,
                                OutlinePlacement placement) {
  for (const auto& roi_result : result.roi_results) {
    model::Roi rect = roi_result.roi;
    if (placement == OutlinePlacement::aligned) {
      rect.x = static_cast<std::uint32_t>(std::max(roi_result.aligned_x, 0));
      rect.y = static_cast<std::uint32_t>(std::max(roi_result.aligned_y, 0));
    }
    draw_rect_outline(image, rect, decision_colour(roi_result.decision));
  }
}

}  // namespace kestrum::domain
