// The repeatability summary of one tool over its samples: for a rectangle tool the width and
// height assessment, otherwise the statistics and grade of the first values of the samples
// that are usable (good or fair, finite, in the unit of the first sample with a value).
// Refuses nothing: too few usable values give a "not-evaluated" summary.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "model/auto_measurement.hpp"

namespace kestrum::domain::auto_measurement {

model::AutoMeasurementRepeatabilitySummary build_repeatability_summary(
    const model::AutoMeasurementTool& tool, std::string_view source, std::uint32_t runs_requested,
    std::uint64_t created_at_ms, std::span<const model::AutoMeasurementToolResult> samples);

}  // namespace kestrum::domain::auto_measurement
