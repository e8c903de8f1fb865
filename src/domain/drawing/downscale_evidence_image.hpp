// Large evidence pictures shrunk for a report: an image whose longer side is at most 1920
// pixels is returned as it is; a larger one is resampled with a triangle filter so that its
// longer side is exactly 1920, the other side width × (1920 / m) rounded (halves away from
// zero) and never below 1.
#pragma once

#include "domain/drawing/report_image.hpp"

namespace kestrum::domain {

inline constexpr std::uint32_t kLargestEvidenceSide = 1920;

ReportImage downscale_evidence_image(ReportImage image);

}  // namespace kestrum::domain
