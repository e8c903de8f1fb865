// The NG highlight of an inspection report: every pixel the engine's NG evidence mask marks
// is painted (255, 0, 0) on the current picture, in place. Nothing changes when no ROI was
// judged ng inside the frame. Refuses a picture of another size than the result's
// ("inspection_evidence_size_mismatch") and a missing reference frame
// ("inspection_reference_evidence_missing"), and passes on the mask's own refusals.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "domain/drawing/report_image.hpp"
#include "model/command_error.hpp"
#include "model/inspection.hpp"

namespace kestrum::domain {

inline constexpr RgbColour kNgEvidenceColour{255, 0, 0};

std::expected<void, model::CommandError> build_difference_highlight(
    ReportImage& image, std::span<const std::uint8_t> current_rgb,
    std::optional<std::span<const std::uint8_t>> reference_rgb, const model::ReferenceInspectionResult& result);

}  // namespace kestrum::domain
