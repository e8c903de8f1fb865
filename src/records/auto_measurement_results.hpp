// JSON forms of the tool results and the run result: values with their tolerance verdicts,
// and the counts by status. Every member is always written, in declaration order; the
// readers relate no member to another (counts need not match the results).
#pragma once

#include <string_view>

#include "model/auto_measurement_results.hpp"
#include "records/auto_measurement_geometry.hpp"
#include "records/auto_measurement_quality.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

// Gives the JSON tables for the outcome of a run, built up in layers: a tolerance verdict sits in
// a value, values sit in a tool result, and tool results sit in the batch result. A tool result
// also takes in the geometry, quality and diagnostics forms of the headers included above. The
// verdicts and counts are stored as they were set; these tables neither work them out nor correct
// them.
template <>
struct Describe<model::AutoMeasurementToleranceResult> {
  using R = model::AutoMeasurementToleranceResult;
  static constexpr std::string_view name = "AutoMeasurementToleranceResult";
  // The two limits are none-able separately, so a one-sided tolerance can be stored, such as a
  // lower limit of 9.5 with a null upper limit. The configured flag is a member of its own and is
  // not inferred from the limits.
  static constexpr auto members = MemberList{required("configured", &R::configured),
                                             required("status", &R::status),
                                             none_able("mode", &R::mode),
                                             none_able("lowerLimit", &R::lower_limit),
                                             none_able("upperLimit", &R::upper_limit),
                                             required("unit", &R::unit),
                                             required("message", &R::message)};
};

template <>
struct Describe<model::AutoMeasurementValue> {
  using R = model::AutoMeasurementValue;
  static constexpr std::string_view name = "AutoMeasurementValue";
  // The pixel figure is required but the millimeter figure may be null, so a consumer cannot count
  // on millimeters. The members value and unit belong together: read the unit before comparing
  // values.
  static constexpr auto members = MemberList{required("label", &R::label),
                                             required("pixels", &R::pixels),
                                             none_able("millimeters", &R::millimeters),
                                             required("value", &R::value),
                                             required("unit", &R::unit),
                                             required("tolerance", &R::tolerance)};
};

template <>
struct Describe<model::AutoMeasurementToolResult> {
  using R = model::AutoMeasurementToolResult;
  static constexpr std::string_view name = "AutoMeasurementToolResult";
  // The entries are laid out two to a row, and their order runs across each row before going down:
  // toolId, toolName, toolType, evaluationMode. Read the table that way when matching array
  // elements or adding a member.
  static constexpr auto members = MemberList{
      required("toolId", &R::tool_id),     required("toolName", &R::tool_name),
      required("toolType", &R::tool_type), required("evaluationMode", &R::evaluation_mode),
      required("status", &R::status),      required("quality", &R::quality),
      required("message", &R::message),    required("values", &R::values),
      required("geometry", &R::geometry),  required("diagnostics", &R::diagnostics)};
};

template <>
struct Describe<model::AutoMeasurementBatchResult> {
  using R = model::AutoMeasurementBatchResult;
  static constexpr std::string_view name = "AutoMeasurementBatchResult";
  // The six counts come before the results, so in an array the results are the tenth and last
  // element. Code that adds or drops a result has to update the counts itself.
  static constexpr auto members = MemberList{required("runId", &R::run_id),
                                             required("createdAtMs", &R::created_at_ms),
                                             required("frameSize", &R::frame_size),
                                             required("toolCount", &R::tool_count),
                                             required("measuredCount", &R::measured_count),
                                             required("okCount", &R::ok_count),
                                             required("ngCount", &R::ng_count),
                                             required("warningCount", &R::warning_count),
                                             required("errorCount", &R::error_count),
                                             required("results", &R::results)};
};

// Compiled once, in records/instantiate/auto_measurement_results.cpp.
extern template struct RecordForms<model::AutoMeasurementToleranceResult>;
extern template struct RecordForms<model::AutoMeasurementValue>;
extern template struct RecordForms<model::AutoMeasurementToolResult>;
extern template struct RecordForms<model::AutoMeasurementBatchResult>;

}  // namespace kestrum::records
