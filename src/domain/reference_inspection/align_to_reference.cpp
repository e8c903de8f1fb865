// Decisions in a fixed order, so the operator sees the most basic problem first.
#include "domain/reference_inspection/align_to_reference.hpp"

#include <algorithm>
#include <limits>

#include "domain/reference_inspection/match_template_pyramid.hpp"
#include "domain/text/format_number.hpp"

namespace kestrum::domain {

// Clamped before narrowing, since a plain cast would wrap: 3,000,000,000 becomes 2,147,483,647
// instead of a negative offset.
std::int32_t clamp_to_int32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Searches around the ROI's own position, so an unmoved part gives the offset 0, 0. Failures also
// carry 0, 0, so the status has to be read before the offsets.
AlignmentOutcome align_to_reference(PlanePyramid& reference, PlanePyramid& current, const model::Roi& alignment_roi,
                                    std::uint32_t radius, double minimum_score) {
  const auto found = match_template_pyramid(reference, current, alignment_roi, alignment_roi.x, alignment_roi.y, radius);
  // Two layers to unwrap: an error from the matcher, then a search that ran without an error but
  // has no match to offer. Both must be ruled out before the double dereference below.
  if (!found) {
    return {"failed", std::nullopt, 0, 0, found.error().message};
  }
  if (!*found) {
    return {"failed", std::nullopt, 0, 0,
            std::string("Alignment failed because the search region is smaller than the template.")};
  }
  const TemplateMatch& match = **found;
  // A score equal to the minimum passes.
  if (minimum_score > match.score) {
    return {"failed", match.score, 0, 0,
            "Alignment failed. Match score " + format_fixed(match.score, 2) + " is below minimum " +
                format_fixed(minimum_score, 2) + "."};
  }
  // The margin is optional; without one this check is skipped, not failed.
  if (match.margin && *match.margin < kDistinctivenessMargin) {
    return {"failed", match.score, 0, 0,
            std::string("Alignment failed. The alignment ROI is not distinctive: it matches other positions in the "
                        "search range almost as well. Place it on a unique, high-contrast feature.")};
  }
  // Reached only by a match that scored well and was distinctive. It is still refused, as a better
  // position may lie just beyond the searched range.
  if (match.at_search_limit) {
    return {"failed", match.score, 0, 0,
            "Alignment failed. The best match is at the ±" + std::to_string(radius) +
                " px search limit; the part may have moved further. Increase the search range or check the "
                "alignment ROI."};
  }
  // Found position minus ROI position, in 64 bits: an ROI at x 100 found at 107 gives +7, one
  // found at 95 gives -5.
  return {"success", match.score, clamp_to_int32(match.best_x - std::int64_t{alignment_roi.x}),
          clamp_to_int32(match.best_y - std::int64_t{alignment_roi.y}), std::nullopt};
}

// Builds both pyramids for this one call. Callers aligning repeatedly against the same reference
// can keep its pyramid and use the other overload.
AlignmentOutcome align_to_reference(std::span<const std::uint8_t> reference, std::span<const std::uint8_t> current,
                                    std::uint32_t width, std::uint32_t height, const model::Roi& alignment_roi,
                                    std::uint32_t radius, double minimum_score) {
  PlanePyramid reference_pyramid(reference, width, height);
  PlanePyramid current_pyramid(current, width, height);
  return align_to_reference(reference_pyramid, current_pyramid, alignment_roi, radius, minimum_score);
}

}  // namespace kestrum::domain
