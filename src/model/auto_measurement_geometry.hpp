// What an automatic measurement tool found, for drawing over the frame: nothing, an edge
// pair, a circle or a rectangle, with the edge points and fitted lines behind it.
//
// Usage: `AutoMeasurementGeometry{}` is the "none" geometry; the alternatives follow the
// order of the JSON tags ("none", "edge-pair", "circle", "rectangle"):
//   AutoMeasurementGeometry g{AutoMeasurementGeometry::Rectangle{10.0, 20.0, 110.0, 70.0}};
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "model/enumerations.hpp"

namespace kestrum::model {

struct AutoMeasurementEdgePoint {
  double x = 0.0;
  double y = 0.0;
  double strength = 0.0;
  friend bool operator==(const AutoMeasurementEdgePoint&,
                         const AutoMeasurementEdgePoint&) = default;
};

struct AutoMeasurementCandidateLine {
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 0.0;
  double y2 = 0.0;
  double angle_degrees = 0.0;
  double score = 0.0;
  friend bool operator==(const AutoMeasurementCandidateLine&,
                         const AutoMeasurementCandidateLine&) = default;
};

struct AutoMeasurementGeometryNone {
  friend bool operator==(const AutoMeasurementGeometryNone&,
                         const AutoMeasurementGeometryNone&) = default;
};

// The two lines are left out of the JSON text when absent, not written as null.
struct AutoMeasurementGeometryEdgePair {
  AutoMeasurementDirection direction = AutoMeasurementDirection::Horizontal;
  double first_position = 0.0;
  double second_position = 0.0;
  std::optional<AutoMeasurementCandidateLine> first_edge;
  std::optional<AutoMeasurementCandidateLine> second_edge;
  std::vector<AutoMeasurementEdgePoint> edge_points_a;
  std::vector<AutoMeasurementEdgePoint> edge_points_b;
  friend bool operator==(const AutoMeasurementGeometryEdgePair&,
                         const AutoMeasurementGeometryEdgePair&) = default;
};

struct AutoMeasurementGeometryCircle {
  double center_x = 0.0;
  double center_y = 0.0;
  double radius_pixels = 0.0;
  std::vector<AutoMeasurementEdgePoint> edge_points;
  friend bool operator==(const AutoMeasurementGeometryCircle&,
                         const AutoMeasurementGeometryCircle&) = default;
};

struct AutoMeasurementGeometryRectangle {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  friend bool operator==(const AutoMeasurementGeometryRectangle&,
                         const AutoMeasurementGeometryRectangle&) = default;
};

struct AutoMeasurementGeometry {
  using None = AutoMeasurementGeometryNone;
  using EdgePair = AutoMeasurementGeometryEdgePair;
  using Circle = AutoMeasurementGeometryCircle;
  using Rectangle = AutoMeasurementGeometryRectangle;

  std::variant<None, EdgePair, Circle, Rectangle> value;
  friend bool operator==(const AutoMeasurementGeometry&, const AutoMeasurementGeometry&) = default;
};

}  // namespace kestrum::model
