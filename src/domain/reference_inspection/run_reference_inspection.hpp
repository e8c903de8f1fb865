// Reference inspection: decides ROI by ROI whether the current frame still looks like the stored
// reference. Checks the settings, frames and ROIs; converts both frames to luma planes; optionally
// aligns the current frame to the reference (globally, then per ROI); counts the pixels whose
// difference exceeds the pixel threshold; decides each ROI and the whole as "ok", "ng" or
// "failed". The caller fills `reference_id` and `evidence_context_id`.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "model/command_error.hpp"
#include "model/inspection.hpp"

namespace kestrum::domain {

inline constexpr std::uint32_t kSmallestGlobalSearchRange = 10;
inline constexpr std::uint32_t kLargestGlobalSearchRange = 1000;
inline constexpr std::uint32_t kLargestLocalSearchRange = 50;

std::expected<model::ReferenceInspectionResult, model::CommandError> run_reference_inspection(
    std::span<const std::uint8_t> reference_rgb, std::span<const std::uint8_t> current_rgb, std::uint32_t width,
    std::uint32_t height, const std::vector<model::NamedRoi>& rois, const model::ReferenceComparisonSettings& comparison,
    const model::AlignmentSettings& alignment);

// The checks shared with the NG evidence mask: frame dimensions, then the two frame lengths.
std::expected<void, model::CommandError> check_inspection_frames(std::span<const std::uint8_t> reference_rgb,
                                                                 std::span<const std::uint8_t> current_rgb,
                                                                 std::uint32_t width, std::uint32_t height);

std::expected<void, model::CommandError> check_difference_threshold(double percent);

}  // namespace kestrum::domain
