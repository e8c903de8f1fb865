// JSON forms of the inspection-side records: named ROIs, comparison, alignment and
// brightness settings, the ROI evaluation and frame-size update records and the reference
// inspection results. Reading checks JSON kinds and integer widths only; thresholds, scores
// and sizes are the engine's to refuse.
//
// Usage (forms from records/describe.hpp):
//   auto request = records::decode_argument<model::RoiFrameSizeUpdateRequest>(
//       "update_rois_for_frame_size", "request", args);
//   std::string text = records::to_json(result);                       // command result
//   auto stored = records::from_json_slice<model::ReferenceInspectionResult>(bytes);
#pragma once

#include <string_view>

#include "model/inspection.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

// Maps the structs for regions, inspection settings and inspection results to JSON, using tables
// of members in place of hand-written readers and writers. An entry pairs a key with a pointer to
// member: the compiler checks the pointer, but a misspelt key goes unnoticed until JSON is read or
// compared. The wrapper around the pair, required, none_able or defaulted, sets how strictly the
// key is treated. Once the tables are complete, the extern declarations at the end keep including
// files from instantiating the record code again.
template <>
struct Describe<model::NamedRoi> {
  using R = model::NamedRoi;
  // A literal separate from the C++ type, so renaming the struct does not change it; the two have
  // to be kept alike by hand.
  static constexpr std::string_view name = "NamedRoi";
  // The key is the outside contract and the member name is not: is_alignment_roi can be renamed
  // freely, while a changed "isAlignmentRoi" no longer matches JSON written with the old key.
  static constexpr auto members =
      MemberList{required("id", &R::id), required("name", &R::name), required("rect", &R::rect),
                 required("isAlignmentRoi", &R::is_alignment_roi)};
};

template <>
struct Describe<model::ReferenceComparisonSettings> {
  using R = model::ReferenceComparisonSettings;
  static constexpr std::string_view name = "ReferenceComparisonSettings";
  static constexpr auto members =
      MemberList{required("differenceThresholdPercent", &R::difference_threshold_percent),
                 required("pixelThreshold", &R::pixel_threshold),
                 required("noiseReductionEnabled", &R::noise_reduction_enabled)};
};

template <>
struct Describe<model::AlignmentSettings> {
  using R = model::AlignmentSettings;
  static constexpr std::string_view name = "AlignmentSettings";
  // alignmentRoiId alone may be without a value. Nothing in this table ties it to enabled, so
  // settings that are enabled but name no region still read, and code using them must handle that
  // pair.
  static constexpr auto members =
      MemberList{required("enabled", &R::enabled), none_able("alignmentRoiId", &R::alignment_roi_id),
                 required("maximumSearchRangePixels", &R::maximum_search_range_pixels),
                 required("minimumScore", &R::minimum_score),
                 required("localRefinementEnabled", &R::local_refinement_enabled),
                 required("localSearchRangePixels", &R::local_search_range_pixels),
                 required("minimumLocalMatchScore", &R::minimum_local_match_score)};
};

template <>
struct Describe<model::BrightnessInspectionSettings> {
  using R = model::BrightnessInspectionSettings;
  static constexpr std::string_view name = "BrightnessInspectionSettings";
  // The bounds are read independently and not compared: a minimumBrightness of 200 with a
  // maximumBrightness of 50 reads as it stands if both numbers fit their members.
  static constexpr auto members =
      MemberList{required("minimumBrightness", &R::minimum_brightness),
                 required("maximumBrightness", &R::maximum_brightness),
                 required("maximumAffectedPercent", &R::maximum_affected_percent)};
};

template <>
struct Describe<model::RoiEvaluationResult> {
  using R = model::RoiEvaluationResult;
  static constexpr std::string_view name = "RoiEvaluationResult";
  // Only averageBrightness may be without a value; the pixel counts, both percentages and the
  // message have to be there whatever the mode.
  static constexpr auto members =
      MemberList{required("mode", &R::mode), required("status", &R::status),
                 required("differencePercent", &R::difference_percent),
                 required("thresholdPercent", &R::threshold_percent),
                 required("affectedPixels", &R::affected_pixels),
                 required("inspectedPixels", &R::inspected_pixels),
                 none_able("averageBrightness", &R::average_brightness),
                 required("message", &R::message), required("roi", &R::roi)};
};

template <>
struct Describe<model::RoiFrameSizeUpdateRequest> {
  using R = model::RoiFrameSizeUpdateRequest;
  static constexpr std::string_view name = "RoiFrameSizeUpdateRequest";
  // A caller may have no earlier frame size to give, but the new one is mandatory.
  static constexpr auto members =
      MemberList{required("rois", &R::rois), none_able("previousFrameSize", &R::previous_frame_size),
                 required("newFrameSize", &R::new_frame_size)};
};

template <>
struct Describe<model::RoiFrameSizeUpdateResult> {
  using R = model::RoiFrameSizeUpdateResult;
  static constexpr std::string_view name = "RoiFrameSizeUpdateResult";
  // The first three entries repeat those of the request, with the same keys and wrappers, so a
  // change to one table usually belongs in the other. clearedRoiCount is a number of its own, and
  // nothing here checks it against the length of removedRoiIds.
  static constexpr auto members =
      MemberList{required("rois", &R::rois), none_able("previousFrameSize", &R::previous_frame_size),
                 required("newFrameSize", &R::new_frame_size),
                 required("frameSizeChanged", &R::frame_size_changed),
                 required("clearedRoiCount", &R::cleared_roi_count),
                 required("removedRoiIds", &R::removed_roi_ids),
                 required("clampedRoiIds", &R::clamped_roi_ids), required("message", &R::message)};
};

template <>
struct Describe<model::ReferenceRoiInspectionResult> {
  using R = model::ReferenceRoiInspectionResult;
  static constexpr std::string_view name = "ReferenceRoiInspectionResult";
  // The local offsets are required while localMatchScore may be without a value, so an offset of 0
  // does not by itself tell whether a match was scored. The percentage is stored beside its pixel
  // counts and not recomputed: 25 differing pixels of 200 make 12.5 percent, but another figure
  // would read just as well.
  static constexpr auto members = MemberList{
      required("roiId", &R::roi_id),
      required("roiName", &R::roi_name),
      required("roi", &R::roi),
      required("alignedX", &R::aligned_x),
      required("alignedY", &R::aligned_y),
      required("localOffsetX", &R::local_offset_x),
      required("localOffsetY", &R::local_offset_y),
      none_able("localMatchScore", &R::local_match_score),
      required("localRefinementStatus", &R::local_refinement_status),
      required("differencePercent", &R::difference_percent),
      required("thresholdPercent", &R::threshold_percent),
      required("differencePixels", &R::difference_pixels),
      required("totalPixels", &R::total_pixels),
      required("outOfBounds", &R::out_of_bounds),
      none_able("failureReason", &R::failure_reason),
      required("decision", &R::decision)};
};

// The totals stand beside roiResults without being checked against it, so a roiCount of 3 with two
// entries reads. A member added later needs defaulted as well if results stored without it are to
// keep reading.
template <>
struct Describe<model::ReferenceInspectionResult> {
  using R = model::ReferenceInspectionResult;
  static constexpr std::string_view name = "ReferenceInspectionResult";
  // evidenceContextId is defaulted: results written before evidence was kept read with "".
  static constexpr auto members = MemberList{
      defaulted("evidenceContextId", &R::evidence_context_id),
      required("referenceId", &R::reference_id),
      required("frameSize", &R::frame_size),
      required("decision", &R::decision),
      required("differencePercent", &R::difference_percent),
      required("differencePixels", &R::difference_pixels),
      required("inspectedPixels", &R::inspected_pixels),
      required("roiCount", &R::roi_count),
      required("ngCount", &R::ng_count),
      required("failedCount", &R::failed_count),
      required("comparison", &R::comparison),
      required("alignmentStatus", &R::alignment_status),
      required("alignmentOffsetX", &R::alignment_offset_x),
      required("alignmentOffsetY", &R::alignment_offset_y),
      none_able("alignmentScore", &R::alignment_score),
      required("roiResults", &R::roi_results),
      required("message", &R::message)};
};

// Compiled once, in records/instantiate/inspection.cpp.
extern template struct RecordForms<model::NamedRoi>;
// Every type described above has such a declaration. Each needs its matching explicit
// instantiation in the source file named above, or users of the record code can fail to link.
extern template struct RecordForms<model::ReferenceComparisonSettings>;
extern template struct RecordForms<model::AlignmentSettings>;
extern template struct RecordForms<model::BrightnessInspectionSettings>;
extern template struct RecordForms<model::RoiEvaluationResult>;
extern template struct RecordForms<model::RoiFrameSizeUpdateRequest>;
extern template struct RecordForms<model::RoiFrameSizeUpdateResult>;
extern template struct RecordForms<model::ReferenceRoiInspectionResult>;
// These declarations stay below the Describe specializations, because a specialization must be
// declared before anything causes the template to be instantiated for that type.
extern template struct RecordForms<model::ReferenceInspectionResult>;

}  // namespace kestrum::records
