// The global alignment of an inspection: one template search for the alignment ROI around its
// own position, turned into "success" with the part's displacement, or "failed" with the text
// the operator reads (search error, no match, low score, not distinctive, at the search limit).
// Never fails as a call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "domain/reference_inspection/plane_pyramid.hpp"
#include "model/geometry.hpp"

namespace kestrum::domain {

inline constexpr double kDistinctivenessMargin = 0.1;

struct AlignmentOutcome {
  std::string status;  // "success" or "failed"
  std::optional<double> score;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::optional<std::string> message;  // absent on success
  friend bool operator==(const AlignmentOutcome&, const AlignmentOutcome&) = default;
};

AlignmentOutcome align_to_reference(PlanePyramid& reference, PlanePyramid& current, const model::Roi& alignment_roi,
                                    std::uint32_t radius, double minimum_score);

AlignmentOutcome align_to_reference(std::span<const std::uint8_t> reference, std::span<const std::uint8_t> current,
                                    std::uint32_t width, std::uint32_t height, const model::Roi& alignment_roi,
                                    std::uint32_t radius, double minimum_score);

// A signed 64-bit position or offset stored in a signed 32-bit record field.
std::int32_t clamp_to_int32(std::int64_t value);

}  // namespace kestrum::domain
