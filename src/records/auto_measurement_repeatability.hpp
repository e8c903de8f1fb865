// JSON form of the repeatability summary: 26 members, the statistics none-able each on its
// own (mean beside average, stdDev beside standardDeviation), and the width and height lists
// none-able apart from empty.
#pragma once

#include <string_view>

#include "model/auto_measurement_repeatability.hpp"
#include "records/describe.hpp"

namespace kestrum::records {

// Maps the summary of a repeated measurement to one flat JSON record, with the run counts, the
// statistics and the single values side by side; the table copies what the struct holds and
// calculates nothing.
template <>
struct Describe<model::AutoMeasurementRepeatabilitySummary> {
  using R = model::AutoMeasurementRepeatabilitySummary;
  static constexpr std::string_view name = "AutoMeasurementRepeatabilitySummary";
  // Half of the 26 members, 13, are none-able. The required timestamp comes last, so an array
  // cannot end early when the width and height members before it are absent; they hold their
  // places as null. The pairs average and mean, and standardDeviation and stdDev, are separate
  // fields of the struct: whoever fills one must fill the other too, as nothing here copies
  // between them. For the two lists null means no list, while [] means a list without values.
  static constexpr auto members =
      MemberList{required("toolId", &R::tool_id),
                 required("toolName", &R::tool_name),
                 required("toolType", &R::tool_type),
                 required("source", &R::source),
                 required("runsRequested", &R::runs_requested),
                 required("runsCompleted", &R::runs_completed),
                 required("runs", &R::runs),
                 required("validRuns", &R::valid_runs),
                 none_able("average", &R::average),
                 none_able("mean", &R::mean),
                 none_able("minimum", &R::minimum),
                 none_able("maximum", &R::maximum),
                 none_able("range", &R::range),
                 none_able("standardDeviation", &R::standard_deviation),
                 none_able("stdDev", &R::std_dev),
                 required("unit", &R::unit),
                 required("quality", &R::quality),
                 required("message", &R::message),
                 required("values", &R::values),
                 none_able("widthRange", &R::width_range),
                 none_able("heightRange", &R::height_range),
                 none_able("widthStandardDeviation", &R::width_standard_deviation),
                 none_able("heightStandardDeviation", &R::height_standard_deviation),
                 none_able("widthValues", &R::width_values),
                 none_able("heightValues", &R::height_values),
                 required("timestampMs", &R::timestamp_ms)};
};

// Compiled once, in records/instantiate/auto_measurement_repeatability.cpp.
extern template struct RecordForms<model::AutoMeasurementRepeatabilitySummary>;

}  // namespace kestrum::records
