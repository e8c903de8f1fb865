// The ROI outlines of an inspection report, each 3 pixels wide in the colour of its decision:
// at the ROI's own rectangle (the reference picture) or where alignment placed it on the
// current frame (at (max(alignedX, 0), max(alignedY, 0)) with the ROI's size). In list order,
// so a later ROI is drawn over an earlier one.
#pragma once

#include "domain/drawing/report_image.hpp"
#include "model/inspection.hpp"

namespace kestrum::domain {

inline constexpr RgbColour kDecisionOkColour{86, 215, 170};
inline constexpr RgbColour kDecisionNgColour{245, 82, 73};
inline constexpr RgbColour kDecisionFailedColour{255, 190, 92};

RgbColour decision_colour(model::ReferenceInspectionDecision decision);

enum class OutlinePlacement { roi, aligned };

void draw_roi_decision_outlines(ReportImage& image, const model::ReferenceInspectionResult& result,
                                OutlinePlacement placement);

}  // namespace kestrum::domain
