// JSON forms of the manual measurement records: the tagged geometry and metrics, the
// definition, the calibration (its compact text is the calibration fingerprint), the
// requests of the manual commands, the result with its defaulted evidence members, and the
// calibration quality answer. Reading checks the form only, never the content.
//
// Usage (forms from records/describe.hpp):
//   auto request = records::from_borrowed_value<model::CalibrationRequest>(args_value);
//   std::string text = records::to_json(calibration);   // the calibration fingerprint's text
#pragma once

#include <array>
#include <string_view>

#include "model/manual_measurement.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

// ---- Geometry ----------------------------------------------------------------------------

template <>
struct Describe<model::ManualMeasurementGeometryLine> {
  using R = model::ManualMeasurementGeometryLine;
  // The name is spelled as a nested type although the model type is the flat
  // ManualMeasurementGeometryLine. Its last part, Line, is the same word that the "line" tag is
  // paired with in kManualMeasurementVariants below.
  static constexpr std::string_view name = "ManualMeasurementGeometry::Line";
  // The JSON keys are literals, not derived from the field names. Renaming a field in the model
  // stops the compile here, while changing a literal compiles and silently changes the accepted
  // JSON. Two equal points still read, since length is a matter of content.
  static constexpr auto members =
      MemberList{required("point1", &R::point1), required("point2", &R::point2)};
};

// The corners are not listed as members of their own: the rectangle is one nested value under
// "rect", so its inner keys are set by the form of that field's type and not here.
template <>
struct Describe<model::ManualMeasurementGeometryRectangle> {
  using R = model::ManualMeasurementGeometryRectangle;
  static constexpr std::string_view name = "ManualMeasurementGeometry::Rectangle";
  static constexpr auto members = MemberList{required("rect", &R::rect)};
};

template <>
struct Describe<model::ManualMeasurementGeometryAngle> {
  using R = model::ManualMeasurementGeometryAngle;
  static constexpr std::string_view name = "ManualMeasurementGeometry::Angle";
  // The vertex stands between the two outer points. The order matters wherever the record is given
  // as an array, because position is then all that tells the three points apart; moving the vertex
  // would turn the same numbers into another angle.
  static constexpr auto members =
      MemberList{required("pointA", &R::point_a), required("vertex", &R::vertex),
                 required("pointC", &R::point_c)};
};

// Three points on a circle determine it, so no centre or radius is stored; those appear only in
// the metrics. Three points on one line have no such circle, yet they pass reading, so code that
// computes from them has to cope with that case.
template <>
struct Describe<model::ManualMeasurementGeometryCircle> {
  using R = model::ManualMeasurementGeometryCircle;
  static constexpr std::string_view name = "ManualMeasurementGeometry::Circle";
  static constexpr auto members =
      MemberList{required("point1", &R::point1), required("point2", &R::point2),
                 required("point3", &R::point3)};
};

template <>
struct Describe<model::ManualMeasurementGeometryPolygon> {
  using R = model::ManualMeasurementGeometryPolygon;
  static constexpr std::string_view name = "ManualMeasurementGeometry::Polygon";
  // No minimum count is declared for the points, so a list too short to enclose an area is not
  // turned away at this stage.
  static constexpr auto members = MemberList{required("points", &R::points)};
};

// The geometry and the metrics share their five tags, in this order.
inline constexpr std::array<TagVariant, 5> kManualMeasurementVariants = {
    {{"line", "Line"},
     {"rectangle", "Rectangle"},
     {"angle", "Angle"},
     {"circle", "Circle"},
     {"polygon", "Polygon"}}};

// This uses DescribeTagged and not Describe because the record is a choice between five shapes,
// not a fixed set of members. A circle, for example, goes by the tag "circle", which is paired
// with the name Circle, and its content follows the member list given for
// ManualMeasurementGeometryCircle above.
template <>
struct DescribeTagged<model::ManualMeasurementGeometry> {
  static constexpr std::string_view name = "ManualMeasurementGeometry";
  // Points to the one field that holds the chosen shape. The shapes in that field and the tags
  // below are separate lists, so a change in the order of one has to be made in the other as well.
  static constexpr auto alternatives = &model::ManualMeasurementGeometry::value;
  // The size is part of the type. A sixth shape needs the 5 changed here, in the metrics
  // description and in the shared array; if only the shared array grows, this line no longer
  // compiles.
  static constexpr std::array<TagVariant, 5> variants = kManualMeasurementVariants;
};

// ---- Metrics -----------------------------------------------------------------------------

template <>
struct Describe<model::ManualMeasurementMetricsLine> {
  using R = model::ManualMeasurementMetricsLine;
  static constexpr std::string_view name = "ManualMeasurementMetrics::Line";
  // The millimetre length is required just like the pixel distance, so this form offers no way to
  // leave it out for a measurement that has no calibration.
  static constexpr auto members = MemberList{required("pixelDistance", &R::pixel_distance),
                                             required("lengthMillimeters", &R::length_millimeters)};
};

template <>
struct Describe<model::ManualMeasurementMetricsRectangle> {
  using R = model::ManualMeasurementMetricsRectangle;
  static constexpr std::string_view name = "ManualMeasurementMetrics::Rectangle";
  // The three pixel values come first and the three millimetre values follow in the same order:
  // width, height, area. Keeping the unit in the key matters because both groups are plain
  // measures that would otherwise be easy to swap.
  static constexpr auto members =
      MemberList{required("widthPixels", &R::width_pixels),
                 required("heightPixels", &R::height_pixels),
                 required("areaPixelsSquared", &R::area_pixels_squared),
                 required("widthMillimeters", &R::width_millimeters),
                 required("heightMillimeters", &R::height_millimeters),
                 required("areaMillimetersSquared", &R::area_millimeters_squared)};
};

// There is no pixel or millimetre member, unlike in the other four metrics: an angle stays the
// same when both axes are scaled by one factor.
template <>
struct Describe<model::ManualMeasurementMetricsAngle> {
  using R = model::ManualMeasurementMetricsAngle;
  static constexpr std::string_view name = "ManualMeasurementMetrics::Angle";
  static constexpr auto members = MemberList{required("angleDegrees", &R::angle_degrees)};
};

template <>
struct Describe<model::ManualMeasurementMetricsCircle> {
  using R = model::ManualMeasurementMetricsCircle;
  static constexpr std::string_view name = "ManualMeasurementMetrics::Circle";
  // The area is given in square millimetres only, while the rectangle and the polygon give it in
  // square pixels too. The centre keys carry no unit, so a reader of the JSON cannot learn it from
  // the key as with the radius.
  static constexpr auto members =
      MemberList{required("centerX", &R::center_x),
                 required("centerY", &R::center_y),
                 required("radiusPixels", &R::radius_pixels),
                 required("radiusMillimeters", &R::radius_millimeters),
                 required("diameterMillimeters", &R::diameter_millimeters),
                 required("circumferenceMillimeters", &R::circumference_millimeters),
                 required("areaMillimetersSquared", &R::area_millimeters_squared)};
};

// Both area keys also occur in the rectangle metrics with the same spelling. The keys alone are
// therefore a poor way to recognise a shape; the tag is what decides.
template <>
struct Describe<model::ManualMeasurementMetricsPolygon> {
  using R = model::ManualMeasurementMetricsPolygon;
  static constexpr std::string_view name = "ManualMeasurementMetrics::Polygon";
  static constexpr auto members = MemberList{
      required("pointCount", &R::point_count), required("perimeterPixels", &R::perimeter_pixels),
      required("areaPixelsSquared", &R::area_pixels_squared),
      required("perimeterMillimeters", &R::perimeter_millimeters),
      required("areaMillimetersSquared", &R::area_millimeters_squared)};
};

// Built like the geometry, but over its own field and its own five records.
template <>
struct DescribeTagged<model::ManualMeasurementMetrics> {
  static constexpr std::string_view name = "ManualMeasurementMetrics";
  static constexpr auto alternatives = &model::ManualMeasurementMetrics::value;
  // Sharing the array keeps the tags equal on both sides: a line geometry and line metrics both
  // use "line". It does not tie the two values of one result together, so a result with a "line"
  // geometry and "circle" metrics still has the right form.
  static constexpr std::array<TagVariant, 5> variants = kManualMeasurementVariants;
};

// ---- Definition, calibration, requests and results -----------------------------------------

template <>
struct Describe<model::ManualMeasurementDefinition> {
  using R = model::ManualMeasurementDefinition;
  static constexpr std::string_view name = "ManualMeasurementDefinition";
  // The geometry is the tagged record above, so a definition states its shape through the tag and
  // needs no separate kind member.
  static constexpr auto members = MemberList{required("id", &R::id), required("label", &R::label),
                                             required("geometry", &R::geometry)};
};

// Holds what is needed to work out a calibration. The scale and the pixel distance are absent here
// and appear only in CalibrationInfo.
template <>
struct Describe<model::CalibrationRequest> {
  using R = model::CalibrationRequest;
  static constexpr std::string_view name = "CalibrationRequest";
  // The evidence id has to be present here, whereas in ManualMeasurementResult a missing one is
  // read as the empty text.
  static constexpr auto members =
      MemberList{required("evidenceId", &R::evidence_id),
                 required("point1", &R::point1),
                 required("point2", &R::point2),
                 required("realDistanceMillimeters", &R::real_distance_millimeters),
                 required("frameSize", &R::frame_size),
                 required("createdAtMs", &R::created_at_ms)};
};

template <>
struct Describe<model::CalibrationInfo> {
  using R = model::CalibrationInfo;
  static constexpr std::string_view name = "CalibrationInfo";
  // Because the compact text of this record serves as a fingerprint, renaming, adding or moving a
  // member changes the fingerprint of an unchanged calibration. The creation time counts too: two
  // calibrations alike except for createdAtMs 1000 and 2000 have different fingerprints. Reading
  // does not compare the scale with the two distances, so values that disagree are still accepted.
  static constexpr auto members =
      MemberList{required("point1", &R::point1),
                 required("point2", &R::point2),
                 required("millimetersPerPixel", &R::millimeters_per_pixel),
                 required("realDistanceMillimeters", &R::real_distance_millimeters),
                 required("pixelDistance", &R::pixel_distance),
                 required("frameSize", &R::frame_size),
                 required("createdAtMs", &R::created_at_ms)};
};

template <>
struct Describe<model::ManualMeasurementEvaluationRequest> {
  using R = model::ManualMeasurementEvaluationRequest;
  static constexpr std::string_view name = "ManualMeasurementEvaluationRequest";
  // Only the calibration may be missing, which reads as none. The frame size is required even
  // then, so it cannot be left to come from the calibration.
  static constexpr auto members =
      MemberList{required("evidenceId", &R::evidence_id), required("definition", &R::definition),
                 none_able("calibration", &R::calibration), required("frameSize", &R::frame_size)};
};

// The evidence members default to the empty text or 0 when absent (also at the end of the
// array form, which therefore takes 4 to 9 elements) and are never null.
template <>
struct Describe<model::ManualMeasurementResult> {
  using R = model::ManualMeasurementResult;
  static constexpr std::string_view name = "ManualMeasurementResult";
  // The four required members must stay ahead of the five defaulted ones, as an array can only be
  // cut short at its end. With six elements, for example, evidenceId and frameSource are filled
  // and the last three members take their defaults. A new required member placed after them would
  // make the shorter arrays unreadable.
  static constexpr auto members = MemberList{required("measurementId", &R::measurement_id),
                                             required("label", &R::label),
                                             required("geometry", &R::geometry),
                                             required("metrics", &R::metrics),
                                             defaulted("evidenceId", &R::evidence_id),
                                             defaulted("frameSource", &R::frame_source),
                                             defaulted("frameSequence", &R::frame_sequence),
                                             defaulted("capturedAtMs", &R::captured_at_ms),
                                             defaulted("frameHash", &R::frame_hash)};
};

// Written only, as the answer of the calibration quality command.
template <>
struct Describe<model::CalibrationQualityResult> {
  using R = model::CalibrationQualityResult;
  static constexpr std::string_view name = "CalibrationQualityResult";
  // The four members that may be none are written as null, so their keys stay in the answer. The
  // match flag is required and is therefore stated even when one of the two frame sizes is null.
  static constexpr auto members =
      MemberList{required("quality", &R::quality),
                 required("message", &R::message),
                 required("reason", &R::reason),
                 none_able("pixelDistance", &R::pixel_distance),
                 none_able("millimetersPerPixel", &R::millimeters_per_pixel),
                 none_able("savedFrameSize", &R::saved_frame_size),
                 none_able("currentFrameSize", &R::current_frame_size),
                 required("isFrameSizeMatched", &R::is_frame_size_matched)};
};

// Compiled once, in records/instantiate/manual_measurement.cpp.
extern template struct RecordForms<model::ManualMeasurementGeometryLine>;
// These lines stand after the descriptions on purpose: a specialization of Describe has to be
// declared before anything causes that same one to be instantiated. A new record needs its
// description above, a line here and a line in the source file.
extern template struct RecordForms<model::ManualMeasurementGeometryRectangle>;
extern template struct RecordForms<model::ManualMeasurementGeometryAngle>;
extern template struct RecordForms<model::ManualMeasurementGeometryCircle>;
extern template struct RecordForms<model::ManualMeasurementGeometryPolygon>;
extern template struct RecordForms<model::ManualMeasurementGeometry>;
extern template struct RecordForms<model::ManualMeasurementMetricsLine>;
extern template struct RecordForms<model::ManualMeasurementMetricsRectangle>;
extern template struct RecordForms<model::ManualMeasurementMetricsAngle>;
extern template struct RecordForms<model::ManualMeasurementMetricsCircle>;
extern template struct RecordForms<model::ManualMeasurementMetricsPolygon>;
extern template struct RecordForms<model::ManualMeasurementMetrics>;
extern template struct RecordForms<model::ManualMeasurementDefinition>;
extern template struct RecordForms<model::CalibrationRequest>;
extern template struct RecordForms<model::CalibrationInfo>;
extern template struct RecordForms<model::ManualMeasurementEvaluationRequest>;
extern template struct RecordForms<model::ManualMeasurementResult>;
extern template struct RecordForms<model::CalibrationQualityResult>;

}  // namespace kestrum::records
