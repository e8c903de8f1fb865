// The inspection-side records: named ROIs, the reference comparison, alignment and brightness
// settings, the ROI evaluation and frame-size update records, and the reference inspection
// results. Members in declared order; an absent optional member is std::nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/enumerations.hpp"
#include "model/geometry.hpp"

namespace kestrum::model {

// Equality is memberwise, so a renamed ROI with the same id and rect counts as a different one.
// is_alignment_roi marks the ROI itself, while AlignmentSettings::alignment_roi_id names one by
// id, so a change to either needs a look at the other.
struct NamedRoi {
  std::string id;
  std::string name;
  Roi rect;
  bool is_alignment_roi = false;
  friend bool operator==(const NamedRoi&, const NamedRoi&) = default;
};

// The limits use different scales: pixel_threshold can hold 0 to 255, the percent field runs from
// 0 to 100. A value of 0.5 there is half a percent, whereas 0.5 in
// AlignmentSettings::minimum_score is the middle of its 0 to 1 range.
struct ReferenceComparisonSettings {
  double difference_threshold_percent = 0.0;  // percent, 0 … 100
  std::uint8_t pixel_threshold = 0;
  bool noise_reduction_enabled = false;
  friend bool operator==(const ReferenceComparisonSettings&, const ReferenceComparisonSettings&) = default;
};

struct AlignmentSettings {
  bool enabled = false;
  std::optional<std::string> alignment_roi_id;
  std::uint32_t maximum_search_range_pixels = 0;
  double minimum_score = 0.0;  // 0 … 1
  bool local_refinement_enabled = false;
  std::uint32_t local_search_range_pixels = 0;
  double minimum_local_match_score = 0.0;  // 0 … 1
  friend bool operator==(const AlignmentSettings&, const AlignmentSettings&) = default;
};

struct BrightnessInspectionSettings {
  // Both bounds start at 0, so raising only the minimum, say to 40, leaves it above the maximum;
  // set the two together.
  std::uint8_t minimum_brightness = 0;
  std::uint8_t maximum_brightness = 0;
  double maximum_affected_percent = 0.0;  // percent
  friend bool operator==(const BrightnessInspectionSettings&, const BrightnessInspectionSettings&) = default;
};

struct RoiEvaluationResult {
  RoiEvaluationMode mode = RoiEvaluationMode::BrightnessRange;
  // Starts empty, which is neither text, so the code that builds the result has to set it.
  std::string status;  // "ok" or "ng"
  double difference_percent = 0.0;
  double threshold_percent = 0.0;
  // 64 bits wide because the product of two u32 sides can pass 32 bits: 65536 x 65536 is
  // 4294967296, one more than a u32 holds. Widen a side before multiplying.
  std::uint64_t affected_pixels = 0;
  std::uint64_t inspected_pixels = 0;
  std::optional<double> average_brightness;
  std::string message;
  Roi roi;
  friend bool operator==(const RoiEvaluationResult&, const RoiEvaluationResult&) = default;
};

struct RoiFrameSizeUpdateRequest {
  std::vector<NamedRoi> rois;
  // None is distinct from a Size of 0 by 0 and compares unequal to any Size.
  std::optional<Size> previous_frame_size;
  Size new_frame_size;
  friend bool operator==(const RoiFrameSizeUpdateRequest&, const RoiFrameSizeUpdateRequest&) = default;
};

struct RoiFrameSizeUpdateResult {
  std::vector<NamedRoi> rois;
  std::optional<Size> previous_frame_size;
  Size new_frame_size;
  bool frame_size_changed = false;
  std::uint32_t cleared_roi_count = 0;
  std::vector<std::string> removed_roi_ids;
  std::vector<std::string> clamped_roi_ids;
  std::string message;
  friend bool operator==(const RoiFrameSizeUpdateResult&, const RoiFrameSizeUpdateResult&) = default;
};

struct ReferenceRoiInspectionResult {
  std::string roi_id;
  std::string roi_name;
  Roi roi;
  // Signed, unlike the u32 members of Roi, so a position left of or above the frame can be held.
  // An unchecked conversion back to a Roi coordinate would turn -5 into 4294967291.
  std::int32_t aligned_x = 0;
  std::int32_t aligned_y = 0;
  std::int32_t local_offset_x = 0;
  std::int32_t local_offset_y = 0;
  std::optional<double> local_match_score;
  std::string local_refinement_status;  // "disabled", "success", "failed" or "skipped"
  double difference_percent = 0.0;
  double threshold_percent = 0.0;
  std::uint64_t difference_pixels = 0;
  std::uint64_t total_pixels = 0;
  bool out_of_bounds = false;
  std::optional<std::string> failure_reason;
  // Ok is the starting value, so an "ng" or failed outcome must overwrite it.
  ReferenceInspectionDecision decision = ReferenceInspectionDecision::Ok;
  friend bool operator==(const ReferenceRoiInspectionResult&, const ReferenceRoiInspectionResult&) = default;
};

struct ReferenceInspectionResult {
  std::string evidence_context_id;
  std::string reference_id;
  Size frame_size;
  ReferenceInspectionDecision decision = ReferenceInspectionDecision::Ok;
  double difference_percent = 0.0;
  std::uint64_t difference_pixels = 0;
  std::uint64_t inspected_pixels = 0;
  std::uint32_t roi_count = 0;
  std::uint32_t ng_count = 0;
  std::uint32_t failed_count = 0;
  // A copy of the settings, so the thresholds stay readable with the result after the setup
  // changes. For alignment only the outcome is kept, not the AlignmentSettings.
  ReferenceComparisonSettings comparison;
  std::string alignment_status;  // "disabled", "success" or "failed"
  std::int32_t alignment_offset_x = 0;
  std::int32_t alignment_offset_y = 0;
  std::optional<double> alignment_score;
  std::vector<ReferenceRoiInspectionResult> roi_results;
  std::string message;
  friend bool operator==(const ReferenceInspectionResult&, const ReferenceInspectionResult&) = default;
};

}  // namespace kestrum::model
