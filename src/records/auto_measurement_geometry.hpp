// JSON forms of the automatic measurement geometry: the tagged variants ("none",
// "edge-pair", "circle", "rectangle"), edge points and candidate lines. The two edge lines of
// an edge pair are left out of the text when absent and may be left off a short array.
#pragma once

#include <array>
#include <string_view>

#include "model/auto_measurement_geometry.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

// Ties the geometry structs of the model to their JSON keys through compile-time tables, so that
// the generic record templates can read and write them without a hand-written function for each
// type. A Describe table pairs each key with a pointer to member, and DescribeTagged names the
// string that tells which shape a geometry value holds. Nothing here runs or keeps state. The
// order inside a table is part of the format, because a record may also come as an array, where
// position takes the place of the key.
template <>
struct Describe<model::AutoMeasurementEdgePoint> {
  using R = model::AutoMeasurementEdgePoint;
  static constexpr std::string_view name = "AutoMeasurementEdgePoint";
  static constexpr auto members =
      MemberList{required("x", &R::x), required("y", &R::y), required("strength", &R::strength)};
};

template <>
struct Describe<model::AutoMeasurementCandidateLine> {
  using R = model::AutoMeasurementCandidateLine;
  static constexpr std::string_view name = "AutoMeasurementCandidateLine";
  static constexpr auto members = MemberList{required("x1", &R::x1),
                                             required("y1", &R::y1),
                                             required("x2", &R::x2),
                                             required("y2", &R::y2),
                                             required("angleDegrees", &R::angle_degrees),
                                             required("score", &R::score)};
};

template <>
struct Describe<model::AutoMeasurementGeometryEdgePair> {
  using R = model::AutoMeasurementGeometryEdgePair;
  // The name is written with "::", unlike the flat C++ struct name; its last part is the same text
  // as the second string of the edge-pair entry in variants below.
  static constexpr std::string_view name = "AutoMeasurementGeometry::EdgePair";
  // The two lines that can be missing stand fourth and fifth, ahead of two required lists. An
  // object has five keys with both absent, six with one and seven with both, so a consumer must
  // look for the key and not expect null.
  static constexpr auto members =
      MemberList{required("direction", &R::direction),
                 required("firstPosition", &R::first_position),
                 required("secondPosition", &R::second_position),
                 none_able_defaulted("firstEdge", &R::first_edge).omit_when_absent(),
                 none_able_defaulted("secondEdge", &R::second_edge).omit_when_absent(),
                 required("edgePointsA", &R::edge_points_a),
                 required("edgePointsB", &R::edge_points_b)};
};

template <>
struct Describe<model::AutoMeasurementGeometryCircle> {
  using R = model::AutoMeasurementGeometryCircle;
  static constexpr std::string_view name = "AutoMeasurementGeometry::Circle";
  static constexpr auto members = MemberList{
      required("centerX", &R::center_x), required("centerY", &R::center_y),
      required("radiusPixels", &R::radius_pixels), required("edgePoints", &R::edge_points)};
};

template <>
struct Describe<model::AutoMeasurementGeometryRectangle> {
  using R = model::AutoMeasurementGeometryRectangle;
  static constexpr std::string_view name = "AutoMeasurementGeometry::Rectangle";
  static constexpr auto members =
      MemberList{required("left", &R::left), required("top", &R::top), required("right", &R::right),
                 required("bottom", &R::bottom)};
};

template <>
struct DescribeTagged<model::AutoMeasurementGeometry> {
  static constexpr std::string_view name = "AutoMeasurementGeometry";
  static constexpr auto alternatives = &model::AutoMeasurementGeometry::value;
  // The size is spelled out, so a fifth shape needs both an entry and a 5: five entries in an
  // array of 4 do not compile, while a size left too large compiles and adds a value-initialized
  // entry at the end.
  static constexpr std::array<TagVariant, 4> variants = {{{"none", "None"},
                                                          {"edge-pair", "EdgePair"},
                                                          {"circle", "Circle"},
                                                          {"rectangle", "Rectangle"}}};
};

// Compiled once, in records/instantiate/auto_measurement_geometry.cpp.
extern template struct RecordForms<model::AutoMeasurementEdgePoint>;
// A type listed here needs its matching definition in the instantiating source file, since
// includers no longer generate the code themselves and linking can fail without it.
extern template struct RecordForms<model::AutoMeasurementCandidateLine>;
extern template struct RecordForms<model::AutoMeasurementGeometryEdgePair>;
extern template struct RecordForms<model::AutoMeasurementGeometryCircle>;
extern template struct RecordForms<model::AutoMeasurementGeometryRectangle>;
extern template struct RecordForms<model::AutoMeasurementGeometry>;

}  // namespace kestrum::records
