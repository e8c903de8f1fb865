// Alignment problems never fail the call: they become a "failed" decision (global) or a local
// fall-back to the global position. The difference always uses the unsmoothed luma planes;
// smoothed whole-frame planes are made only for the alignment, and only when asked for.
#include "domain/reference_inspection/run_reference_inspection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "domain/image/rgb_to_grey.hpp"
#include "domain/image/smooth_binomial3x3.hpp"
#include "domain/reference_inspection/align_to_reference.hpp"
#include "domain/reference_inspection/compare_roi.hpp"
#include "domain/reference_inspection/match_template_pyramid.hpp"
#include "domain/roi/validate_roi.hpp"
#include "base/trim_white_space.hpp"

namespace kestrum::domain {
namespace {

// Compares two RGB frames ROI by ROI in a fixed order: checks, luma planes, one optional global
// offset for the whole frame, then for each ROI an optional refinement around that offset and a
// pixel count. The result object carries the offset and the running counts; the ROI loop reads the
// first and adds to the second. Invalid input ends the call with an error, whereas an ROI shifted
// out of the frame fails alone and the rest are still compared.
constexpr const char* kLocalRefinementFailed = "Local refinement failed; global alignment was used.";
constexpr const char* kOutOfBounds = "Aligned ROI is out of image bounds.";

model::CommandError frame_invalid_dimensions() {
  return model::CommandError::make_unrecoverable("inspection_frame_invalid",
                                                 "Frame dimensions exceed the supported memory range.");
}

std::expected<void, model::CommandError> check_score(double score, const char* label) {
  // NaN makes both range comparisons false, so only the isfinite test stops it. A NaN minimum
  // would later make `match.score < minimum` false for every match and switch the score limit off.
  if (!std::isfinite(score) || score < 0.0 || score > 1.0) {
    return std::unexpected(
        model::CommandError::make_recoverable("alignment_score_invalid", std::string(label) + " must be between 0 and 1."));
  }
  return {};
}

template <typename T>
void saturating_increment(T& counter, T amount = 1) {
  // On overflow the builtin has already stored the wrapped sum in the counter, so the maximum must
  // be written afterwards; a full 32-bit unsigned counter plus 1 would otherwise read 0.
  if (__builtin_add_overflow(counter, amount, &counter)) {
    counter = std::numeric_limits<T>::max();
  }
}

std::uint32_t saturating_count(std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Where the ROI is compared after local refinement, and what the refinement reports.
struct LocalRefinement {
  // Position in the current frame at full resolution. It starts as the global position and changes
  // only on success, so the caller can use it without looking at the status.
  std::int64_t x = 0;
  std::int64_t y = 0;
  // Measured from the global position, not from the ROI's own place in the reference.
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  // Also set when a match was found but rejected, so the report can show the score it reached.
  std::optional<double> score;
  std::string status;
  std::optional<std::string> failure_reason;
};

LocalRefinement refine_locally(PlanePyramid* reference, PlanePyramid* current, const model::Roi& roi,
                               std::int64_t base_x, std::int64_t base_y, const model::AlignmentSettings& alignment) {
  LocalRefinement refinement{base_x, base_y, 0, 0, std::nullopt, "disabled", std::nullopt};
  // The pyramids are null when alignment is off, so this return has to come before they are
  // dereferenced.
  if (!alignment.enabled || !alignment.local_refinement_enabled || alignment.local_search_range_pixels == 0) {
    return refinement;
  }
  // Failure is assumed from here on, so each early return below reports it together with the
  // unchanged global position; only the last block replaces it.
  refinement.status = "failed";
  refinement.failure_reason = kLocalRefinementFailed;
  const std::uint32_t radius = std::min(alignment.local_search_range_pixels, kLargestLocalSearchRange);
  const auto found = match_template_pyramid(*reference, *current, roi, base_x, base_y, radius);
  // A search error and a search without a match are treated alike, and the error itself is
  // dropped.
  if (!found || !*found) {
    return refinement;
  }
  const TemplateMatch& match = **found;
  refinement.score = match.score;
  // A missing margin means there was no rival to compare with and does not reject the match. A
  // best position on the search limit is rejected because the score may still be rising beyond it:
  // with a range of 10, a best at base + 10 does not count.
  if (match.score < alignment.minimum_local_match_score ||
      (match.margin && *match.margin < kDistinctivenessMargin) || match.at_search_limit) {
    return refinement;
  }
  refinement.status = "success";
  refinement.failure_reason.reset();
  refinement.offset_x = clamp_to_int32(match.best_x - base_x);
  refinement.offset_y = clamp_to_int32(match.best_y - base_y);
  refinement.x = match.best_x;
  refinement.y = match.best_y;
  return refinement;
}

// An ROI may touch the right or bottom edge: x = 90 with width 10 fits a frame 100 wide, x = 91
// does not.
bool inside_frame(std::int64_t x, std::int64_t y, const model::Roi& roi, std::uint32_t width, std::uint32_t height) {
  // Positions stay within a few 2^32 of the origin, so these sums cannot overflow 64 bits.
  return x >= 0 && y >= 0 && x + roi.width <= std::int64_t{width} && y + roi.height <= std::int64_t{height};
}

// Three decimals, halves away from zero.
double round_percent(double percent) { return std::round(percent * 1000.0) / 1000.0; }

// Reports every ROI as failed without comparing a pixel. roi_count and comparison must already be
// set in the result passed in, since the failed count and the thresholds are taken from them. The
// aligned positions are simply the ROIs' own, as no usable offset exists.
model::ReferenceInspectionResult failed_alignment_result(model::ReferenceInspectionResult result,
                                                         const std::vector<model::NamedRoi>& rois,
                                                         const AlignmentOutcome& outcome) {
  const std::string message = outcome.message.value_or("Alignment failed.");
  result.decision = model::ReferenceInspectionDecision::Failed;
  result.failed_count = result.roi_count;
  result.message = message;
  result.roi_results.reserve(rois.size());
  for (const model::NamedRoi& roi : rois) {
    model::ReferenceRoiInspectionResult r;
    r.roi_id = roi.id;
    r.roi_name = roi.name;
    r.roi = roi.rect;
    r.aligned_x = clamp_to_int32(roi.rect.x);
    r.aligned_y = clamp_to_int32(roi.rect.y);
    r.local_refinement_status = "skipped";
    r.threshold_percent = result.comparison.difference_threshold_percent;
    r.total_pixels = std::uint64_t{roi.rect.width} * roi.rect.height;
    r.failure_reason = message;
    r.decision = model::ReferenceInspectionDecision::Failed;
    result.roi_results.push_back(std::move(r));
  }
  return result;
}

// Reads the decision, so that must be set first. Failures hide threshold excesses: with three
// ROIs, one failed and one ng, the text is "1 of 3 ROI results failed."
std::string summary_message(const model::ReferenceInspectionResult& result) {
  const std::string total = std::to_string(result.roi_count);
  switch (result.decision) {
    case model::ReferenceInspectionDecision::Failed:
      return std::to_string(result.failed_count) + " of " + total + " ROI results failed.";
    case model::ReferenceInspectionDecision::Ng:
      return std::to_string(result.ng_count) + " of " + total + " ROI results exceed the difference threshold.";
    case model::ReferenceInspectionDecision::Ok:
      break;
  }
  return "All " + total + " ROI results are within the difference threshold.";
}

}  // namespace

// A NaN threshold must not get through: `percent > NaN` is false, so every compared ROI would be
// decided as ok.
std::expected<void, model::CommandError> check_difference_threshold(double percent) {
  if (!std::isfinite(percent) || percent < 0.0 || percent > 100.0) {
    return std::unexpected(model::CommandError::make_recoverable("inspection_threshold_invalid",
                                                                 "Difference threshold must be between 0% and 100%."));
  }
  return {};
}

std::expected<void, model::CommandError> check_inspection_frames(std::span<const std::uint8_t> reference_rgb,
                                                                 std::span<const std::uint8_t> current_rgb,
                                                                 std::uint32_t width, std::uint32_t height) {
  std::uint64_t pixels = 0;
  std::uint64_t expected = 0;
  // The product of two 32-bit sides fits 64 bits, but three times that may not. A width or height
  // of zero is refused here with the same error.
  if (__builtin_mul_overflow(std::uint64_t{width}, std::uint64_t{height}, &pixels) ||
      __builtin_mul_overflow(pixels, std::uint64_t{3}, &expected) || pixels == 0) {
    return std::unexpected(frame_invalid_dimensions());
  }
  const std::pair<std::span<const std::uint8_t>, const char*> frames[] = {{reference_rgb, "reference"},
                                                                          {current_rgb, "current"}};
  for (const auto& [frame, name] : frames) {
    // A 640 × 480 frame needs exactly 921,600 bytes; longer buffers are refused as well as shorter
    // ones. If both frames are wrong, the reference is the one named.
    if (static_cast<std::uint64_t>(frame.size()) != expected) {
      return std::unexpected(model::CommandError::make_recoverable(
          "inspection_frame_invalid", "Expected " + std::to_string(expected) + " RGB bytes for the " + name +
                                          " frame, received " + std::to_string(frame.size()) + "."));
    }
  }
  return {};
}

std::expected<model::ReferenceInspectionResult, model::CommandError> run_reference_inspection(
    std::span<const std::uint8_t> reference_rgb, std::span<const std::uint8_t> current_rgb, std::uint32_t width,
    std::uint32_t height, const std::vector<model::NamedRoi>& rois, const model::ReferenceComparisonSettings& comparison,
    const model::AlignmentSettings& alignment) {
  if (auto ok = check_difference_threshold(comparison.difference_threshold_percent); !ok) {
    return std::unexpected(ok.error());
  }
  // Both minimum scores are checked even when alignment is off, so a bad setting is an error
  // either way.
  if (auto ok = check_score(alignment.minimum_score, "Alignment minimum score"); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = check_score(alignment.minimum_local_match_score, "Local alignment minimum score"); !ok) {
    return std::unexpected(ok.error());
  }
  // This copy goes into the comparison and into the result, so the report shows the pixel
  // threshold that was applied rather than the one asked for.
  model::ReferenceComparisonSettings used = comparison;
  used.pixel_threshold = effective_pixel_threshold(comparison.pixel_threshold);
  if (rois.empty()) {
    return std::unexpected(model::CommandError::make_recoverable(
        "inspection_roi_missing", "At least one ROI is required for reference inspection."));
  }
  if (auto ok = check_inspection_frames(reference_rgb, current_rgb, width, height); !ok) {
    return std::unexpected(ok.error());
  }
  for (const model::NamedRoi& roi : rois) {
    if (auto ok = validate_roi(roi.rect, width, height); !ok) {
      return std::unexpected(ok.error());
    }
  }

  // The alignment ROI is looked up before any pixel work: its errors need no planes.
  const model::NamedRoi* alignment_roi = nullptr;
  if (alignment.enabled) {
    if (!alignment.alignment_roi_id || base::is_blank(*alignment.alignment_roi_id)) {
      return std::unexpected(model::CommandError::make_recoverable(
          "alignment_roi_required", "Select an alignment ROI before enabling position alignment."));
    }
    // If several ROIs share the id, the first one is used. The pointer kept below points into the
    // caller's vector, which is not changed during the call.
    const auto found = std::find_if(rois.begin(), rois.end(), [&](const model::NamedRoi& roi) {
      return roi.id == *alignment.alignment_roi_id;
    });
    if (found == rois.end()) {
      return std::unexpected(model::CommandError::make_recoverable(
          "alignment_roi_missing", "The selected alignment ROI is not present in the inspection ROI set."));
    }
    alignment_roi = &*found;
  }

  const std::vector<std::uint8_t> reference = rgb_to_luma(reference_rgb);
  const std::vector<std::uint8_t> current = rgb_to_luma(current_rgb);
  // Declared out here and not in the branch that fills them because the pyramids only borrow their
  // level 0 pixels, which must live until the last ROI has been refined.
  std::vector<std::uint8_t> smoothed_reference;
  std::vector<std::uint8_t> smoothed_current;
  std::optional<PlanePyramid> reference_pyramid;
  std::optional<PlanePyramid> current_pyramid;
  if (alignment.enabled) {
    if (comparison.noise_reduction_enabled) {
      smoothed_reference = smooth_binomial3x3(reference, width, height);
      smoothed_current = smooth_binomial3x3(current, width, height);
      reference_pyramid.emplace(smoothed_reference, width, height);
      current_pyramid.emplace(smoothed_current, width, height);
    } else {
      reference_pyramid.emplace(reference, width, height);
      current_pyramid.emplace(current, width, height);
    }
  }

  // Filled in before the alignment because a failed alignment returns this same object early.
  model::ReferenceInspectionResult result;
  result.frame_size = model::Size{width, height};
  result.roi_count = saturating_count(rois.size());
  result.comparison = used;
  result.alignment_status = "disabled";

  if (alignment_roi != nullptr) {
    // The range is clamped without an error: a request for 3 pixels searches 10, and one for 5000
    // searches 1000.
    const std::uint32_t radius =
        std::clamp(alignment.maximum_search_range_pixels, kSmallestGlobalSearchRange, kLargestGlobalSearchRange);
    const AlignmentOutcome outcome =
        align_to_reference(*reference_pyramid, *current_pyramid, alignment_roi->rect, radius, alignment.minimum_score);
    result.alignment_status = outcome.status;
    result.alignment_score = outcome.score;
    result.alignment_offset_x = outcome.offset_x;
    result.alignment_offset_y = outcome.offset_y;
    if (outcome.status == "failed") {
      return failed_alignment_result(std::move(result), rois, outcome);
    }
  }

  result.roi_results.reserve(rois.size());
  for (const model::NamedRoi& roi : rois) {
    // Widened to signed 64 bits before adding, since an offset can be negative: x = 5 with offset
    // −8 must give −3, which inside_frame then refuses, and not wrap to a huge unsigned value.
    const std::int64_t base_x = std::int64_t{roi.rect.x} + result.alignment_offset_x;
    const std::int64_t base_y = std::int64_t{roi.rect.y} + result.alignment_offset_y;
    LocalRefinement local = refine_locally(reference_pyramid ? &*reference_pyramid : nullptr,
                                           current_pyramid ? &*current_pyramid : nullptr, roi.rect, base_x, base_y,
                                           alignment);
    model::ReferenceRoiInspectionResult r;
    r.roi_id = roi.id;
    r.roi_name = roi.name;
    r.roi = roi.rect;
    r.aligned_x = clamp_to_int32(local.x);
    r.aligned_y = clamp_to_int32(local.y);
    r.local_offset_x = local.offset_x;
    r.local_offset_y = local.offset_y;
    r.local_match_score = local.score;
    r.local_refinement_status = local.status;
    r.threshold_percent = used.difference_threshold_percent;
    const std::uint64_t area = std::uint64_t{roi.rect.width} * roi.rect.height;
    r.total_pixels = area;
    // Tested at the final position, after refinement. An ROI that fails here adds nothing to the
    // inspected pixels, so the overall percentage covers compared ROIs only, and its reason
    // replaces that of a failed refinement.
    if (!inside_frame(local.x, local.y, roi.rect, width, height)) {
      saturating_increment(result.failed_count);
      r.out_of_bounds = true;
      r.failure_reason = kOutOfBounds;
      r.decision = model::ReferenceInspectionDecision::Failed;
      result.roi_results.push_back(std::move(r));
      continue;
    }
    // The reference is read at the ROI's own place and the current frame at the aligned one. An
    // error here ends the whole call and drops the ROI results gathered so far.
    const auto mask = compare_roi(reference, current, width, roi.rect, local.x, local.y, used);
    if (!mask) {
      return std::unexpected(mask.error());
    }
    const auto count =
        static_cast<std::uint64_t>(std::count_if(mask->begin(), mask->end(), [](std::uint8_t m) { return m != 0; }));
    const double percent = static_cast<double>(count) / static_cast<double>(area) * 100.0;
    // Decided on the unrounded value, and a percentage equal to the threshold is still ok. In a
    // 500 × 500 ROI with a threshold of 5, 12,501 differing pixels are 5.0004% and so ng, although
    // the report shows 5.0.
    r.decision = percent > used.difference_threshold_percent ? model::ReferenceInspectionDecision::Ng
                                                              : model::ReferenceInspectionDecision::Ok;
    if (r.decision == model::ReferenceInspectionDecision::Ng) {
      saturating_increment(result.ng_count);
    }
    // Sums over ROIs, not over distinct pixels: where two ROIs overlap, the shared pixels count
    // twice in both totals.
    saturating_increment(result.difference_pixels, count);
    saturating_increment(result.inspected_pixels, area);
    r.difference_percent = round_percent(percent);
    r.difference_pixels = count;
    // An ROI decided as ok or ng can still carry a reason, namely that refinement failed and the
    // global position was compared instead.
    r.failure_reason = std::move(local.failure_reason);
    result.roi_results.push_back(std::move(r));
  }

  // One failed ROI makes the whole result failed, however many others are ng.
  result.decision = result.failed_count > 0 ? model::ReferenceInspectionDecision::Failed
                    : result.ng_count > 0   ? model::ReferenceInspectionDecision::Ng
                                            : model::ReferenceInspectionDecision::Ok;
  // Weighted by area rather than averaged over ROIs: 50 of 100 pixels in one ROI and 0 of 900 in
  // another give 5%, not 25%. When all ROIs were out of bounds nothing was inspected, and the test
  // avoids dividing zero by zero.
  result.difference_percent =
      result.inspected_pixels == 0
          ? 0.0
          : static_cast<double>(result.difference_pixels) / static_cast<double>(result.inspected_pixels) * 100.0;
  result.message = summary_message(result);
  return result;
}

}  // namespace kestrum::domain
