// JSON forms of the quality and diagnostics of a tool result. The edge pair of a quality
// record is the one member left out when absent, and may be left off its array (7 or 8
// elements); every other none-able member is written as null and needs its array element.
#pragma once

#include <string_view>

#include "model/auto_measurement_quality.hpp"
#include "records/auto_measurement_repeatability.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

// Gives the JSON tables for the judgements that go with a tool result: how well the edges were
// found, how good the image and the region were, and how far the figure can be relied on. The
// small records come first and the diagnostics record at the end gathers five of them together
// with the repeatability summary, whose own table comes from another header. The quality record
// stands apart from that group and has a member for the edge pair figures. The tables only name
// members and say which may be absent; they work out no score and compare no status with its
// figure.
template <>
struct Describe<model::AutoMeasurementEdgePairQuality> {
  using R = model::AutoMeasurementEdgePairQuality;
  static constexpr std::string_view name = "AutoMeasurementEdgePairQuality";
  // The A and B members alternate instead of forming two blocks, so in an array the scores are
  // elements 2 and 3 and the point counts 4 and 5, counted from 0. Grouping them by edge would
  // keep the object form readable but change the meaning of stored arrays. All eight are required,
  // also for an edge whose present flag is false.
  static constexpr auto members =
      MemberList{required("edgeAPresent", &R::edge_a_present),
                 required("edgeBPresent", &R::edge_b_present),
                 required("edgeAScore", &R::edge_a_score),
                 required("edgeBScore", &R::edge_b_score),
                 required("edgeAPointCount", &R::edge_a_point_count),
                 required("edgeBPointCount", &R::edge_b_point_count),
                 required("edgeAOutlierRatio", &R::edge_a_outlier_ratio),
                 required("edgeBOutlierRatio", &R::edge_b_outlier_ratio)};
};

template <>
struct Describe<model::AutoMeasurementQuality> {
  using R = model::AutoMeasurementQuality;
  static constexpr std::string_view name = "AutoMeasurementQuality";
  // The edge pair stands last, so an array that stops after coverage still has its first seven
  // elements in the right places. A member put in front of it would move it to the ninth place and
  // shift what older arrays mean. The residual and the coverage are different: when absent they
  // still take up elements 5 and 6, counted from 0, as null.
  static constexpr auto members =
      MemberList{required("level", &R::level),
                 required("score", &R::score),
                 required("message", &R::message),
                 required("pointCount", &R::point_count),
                 required("supportRatio", &R::support_ratio),
                 none_able("residualPixels", &R::residual_pixels),
                 none_able("coverage", &R::coverage),
                 none_able_defaulted("edgePair", &R::edge_pair).omit_when_absent()};
};

template <>
struct Describe<model::AutoMeasurementRoiQuality> {
  using R = model::AutoMeasurementRoiQuality;
  static constexpr std::string_view name = "AutoMeasurementRoiQuality";
  // Six of the ten members can be absent, each on its own, so a mean may come with a null range.
  // The range is stored and not worked out here from minimum and maximum: with 40 and 200 nothing
  // in this table makes it 160. The point count is required, so zero points is the number 0 and
  // not null.
  static constexpr auto members = MemberList{required("status", &R::status),
                                             required("message", &R::message),
                                             required("reason", &R::reason),
                                             none_able("brightnessMean", &R::brightness_mean),
                                             none_able("brightnessMinimum", &R::brightness_minimum),
                                             none_able("brightnessMaximum", &R::brightness_maximum),
                                             none_able("brightnessRange", &R::brightness_range),
                                             none_able("contrastScore", &R::contrast_score),
                                             none_able("edgeQuality", &R::edge_quality),
                                             required("edgePointCount", &R::edge_point_count)};
};

template <>
struct Describe<model::AutoMeasurementImageQuality> {
  using R = model::AutoMeasurementImageQuality;
  static constexpr std::string_view name = "AutoMeasurementImageQuality";
  // The six members up to sharpnessStatus are required and the five figures after them are
  // none-able, so a status is there to read even when its figure is null. Note the near-equal
  // keys: edgeStrengthStatus is the verdict and edgeStrength the figure, and likewise for
  // sharpness.
  static constexpr auto members =
      MemberList{required("status", &R::status),
                 required("message", &R::message),
                 required("brightnessStatus", &R::brightness_status),
                 required("contrastStatus", &R::contrast_status),
                 required("edgeStrengthStatus", &R::edge_strength_status),
                 required("sharpnessStatus", &R::sharpness_status),
                 none_able("brightnessMean", &R::brightness_mean),
                 none_able("nearWhiteRatio", &R::near_white_ratio),
                 none_able("contrastStandardDeviation", &R::contrast_standard_deviation),
                 none_able("edgeStrength", &R::edge_strength),
                 none_able("sharpness", &R::sharpness)};
};

template <>
struct Describe<model::AutoMeasurementRoiGuidance> {
  using R = model::AutoMeasurementRoiGuidance;
  static constexpr std::string_view name = "AutoMeasurementRoiGuidance";
  // The verdicts are required and the four sizes and clearances are none-able, each by itself. A
  // consumer has to test each one for null before calculating with it, because a width does not
  // promise a height.
  static constexpr auto members =
      MemberList{required("status", &R::status),
                 required("message", &R::message),
                 required("sizeStatus", &R::size_status),
                 required("boundaryStatus", &R::boundary_status),
                 required("coverageStatus", &R::coverage_status),
                 required("shapeStatus", &R::shape_status),
                 none_able("roiWidth", &R::roi_width),
                 none_able("roiHeight", &R::roi_height),
                 none_able("boundaryClearancePixels", &R::boundary_clearance_pixels),
                 none_able("targetClearancePixels", &R::target_clearance_pixels)};
};

template <>
struct Describe<model::AutoMeasurementConfidence> {
  using R = model::AutoMeasurementConfidence;
  static constexpr std::string_view name = "AutoMeasurementConfidence";
  // The key roiQuality appears here and again in the diagnostics record, on different structs.
  // Search or rename it by its full path, since the key alone does not tell which one is meant.
  static constexpr auto members =
      MemberList{required("level", &R::level),
                 required("message", &R::message),
                 required("reason", &R::reason),
                 required("calibrationQuality", &R::calibration_quality),
                 required("roiQuality", &R::roi_quality),
                 required("featureQuality", &R::feature_quality),
                 required("resultStatus", &R::result_status)};
};

template <>
struct Describe<model::AutoMeasurementTrustworthiness> {
  using R = model::AutoMeasurementTrustworthiness;
  static constexpr std::string_view name = "AutoMeasurementTrustworthiness";
  static constexpr auto members =
      MemberList{required("status", &R::status), required("message", &R::message),
                 required("mainIssue", &R::main_issue), required("nextAction", &R::next_action),
                 required("evaluatedIndicatorCount", &R::evaluated_indicator_count)};
};

template <>
struct Describe<model::AutoMeasurementDiagnostics> {
  using R = model::AutoMeasurementDiagnostics;
  static constexpr std::string_view name = "AutoMeasurementDiagnostics";
  // An array of this record has six elements even without a repeatability summary: the sixth is
  // then null, and five elements are too few. The first five records must be present as a whole,
  // so a result that lacks some figures still carries each of them, with null inside where the
  // member allows it.
  static constexpr auto members = MemberList{required("roiQuality", &R::roi_quality),
                                             required("imageQuality", &R::image_quality),
                                             required("roiGuidance", &R::roi_guidance),
                                             required("confidence", &R::confidence),
                                             required("trustworthiness", &R::trustworthiness),
                                             none_able("repeatability", &R::repeatability)};
};

// Compiled once, in records/instantiate/auto_measurement_quality.cpp.
extern template struct RecordForms<model::AutoMeasurementEdgePairQuality>;
extern template struct RecordForms<model::AutoMeasurementQuality>;
extern template struct RecordForms<model::AutoMeasurementRoiQuality>;
extern template struct RecordForms<model::AutoMeasurementImageQuality>;
extern template struct RecordForms<model::AutoMeasurementRoiGuidance>;
extern template struct RecordForms<model::AutoMeasurementConfidence>;
extern template struct RecordForms<model::AutoMeasurementTrustworthiness>;
// The repeatability summary has no line in this list although diagnostics holds one, because its
// own header already declares it.
extern template struct RecordForms<model::AutoMeasurementDiagnostics>;

}  // namespace kestrum::records
