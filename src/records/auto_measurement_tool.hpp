// JSON forms of the automatic measurement tool configuration: the tool, its Search ROI, its
// edge settings and tolerance bands. Values are read and written as stored (a threshold of 0
// stays 0); reading refuses wrong kinds and widths only, never a value the engine would clamp.
//
// Usage: records::from_owned_value<std::vector<model::AutoMeasurementTool>>(std::move(tools))
// for a recipe's tools, from_borrowed_value for command arguments, to_json and
// write_json_pretty_file to write them (records/describe.hpp).
#pragma once

#include <string_view>

#include "model/auto_measurement_tool.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

// Compile-time tables tie JSON key strings to pointers to the struct's fields, one table for each
// record of the measurement tool configuration. The record engine finds a table through its
// Describe specialization, and RecordForms builds on it for reading and writing. The three smaller
// tables come before the tool's because the tool's fields refer to those records. Control flow is
// absent here: changing a table changes the format itself. The extern declarations at the end keep
// the heavy template code out of the files that include this header.
template <>
struct Describe<model::AutoMeasurementSearchRoi> {
  using R = model::AutoMeasurementSearchRoi;
  static constexpr std::string_view name = "AutoMeasurementSearchRoi";
  // The key is a literal separate from the member pointer, so renaming a C++ field leaves the JSON
  // unchanged, while editing a literal here changes what stored recipes must contain. The two
  // timestamps are the none-able members of this record; the rest are required.
  static constexpr auto members = MemberList{required("id", &R::id),
                                             required("name", &R::name),
                                             required("roiType", &R::roi_type),
                                             required("rect", &R::rect),
                                             required("direction", &R::direction),
                                             required("polarity", &R::polarity),
                                             required("enabled", &R::enabled),
                                             required("searchAreaMode", &R::search_area_mode),
                                             required("linkedToolId", &R::linked_tool_id),
                                             none_able("createdAtMs", &R::created_at_ms),
                                             none_able("updatedAtMs", &R::updated_at_ms)};
};

// All five settings are required, so a stored record has to spell out each one and there is no
// fallback value in this table.
template <>
struct Describe<model::AutoMeasurementEdgeSettings> {
  using R = model::AutoMeasurementEdgeSettings;
  static constexpr std::string_view name = "AutoMeasurementEdgeSettings";
  // No range is attached to a member, so a ratio or a point count passes through exactly as it was
  // stored and limits have to be applied by the code that uses it.
  static constexpr auto members = MemberList{
      required("threshold", &R::threshold), required("smoothingEnabled", &R::smoothing_enabled),
      required("maximumEdgePoints", &R::maximum_edge_points),
      required("edgeBandRatio", &R::edge_band_ratio),
      required("minimumEdgePointsPerBand", &R::minimum_edge_points_per_band)};
};

// The numeric limits are none-able while enabled, mode and unit are required, so a tolerance can
// be stored with some of its limits unset.
template <>
struct Describe<model::AutoMeasurementTolerance> {
  using R = model::AutoMeasurementTolerance;
  static constexpr std::string_view name = "AutoMeasurementTolerance";
  // No rule here ties mode to the limits that are present. Code that uses a tolerance must
  // therefore test each limit before using it, even when enabled is set.
  static constexpr auto members = MemberList{required("enabled", &R::enabled),
                                             required("mode", &R::mode),
                                             none_able("targetValue", &R::target_value),
                                             none_able("tolerancePlus", &R::tolerance_plus),
                                             none_able("toleranceMinus", &R::tolerance_minus),
                                             none_able("minimumValue", &R::minimum_value),
                                             none_able("maximumValue", &R::maximum_value),
                                             required("unit", &R::unit)};
};

// Nested records are described by their own specializations above. An explicit specialization has
// to be declared before anything instantiates the template for that type, so a new nested record
// belongs ahead of this one.
template <>
struct Describe<model::AutoMeasurementTool> {
  using R = model::AutoMeasurementTool;
  static constexpr std::string_view name = "AutoMeasurementTool";
  // The search ROI and the three tolerances may each be none, but edgeSettings must be present.
  // The direction and polarity keys also occur in the search ROI's own table; the two pairs are
  // separate values and nothing here keeps them equal.
  static constexpr auto members = MemberList{required("id", &R::id),
                                             required("name", &R::name),
                                             required("toolType", &R::tool_type),
                                             required("enabled", &R::enabled),
                                             none_able("searchRoi", &R::search_roi),
                                             required("edgeSettings", &R::edge_settings),
                                             required("direction", &R::direction),
                                             required("polarity", &R::polarity),
                                             required("evaluationMode", &R::evaluation_mode),
                                             none_able("tolerance", &R::tolerance),
                                             none_able("widthTolerance", &R::width_tolerance),
                                             none_able("heightTolerance", &R::height_tolerance)};
};

// Compiled once, in records/instantiate/auto_measurement_tool.cpp.
extern template struct RecordForms<model::AutoMeasurementSearchRoi>;
// An extern template declaration stops each including file from instantiating the members itself.
// It needs a matching explicit instantiation in the named source file, or the program fails to
// link.
extern template struct RecordForms<model::AutoMeasurementEdgeSettings>;
extern template struct RecordForms<model::AutoMeasurementTolerance>;
extern template struct RecordForms<model::AutoMeasurementTool>;

}  // namespace kestrum::records
