// The rule text of one tolerance band: measure only, not evaluated (absent or disabled), the
// limits it gives with its unit, or invalid when its numbers give no limits.
#pragma once

#include <optional>
#include <string>

#include "model/auto_measurement_tool.hpp"
#include "model/enumerations.hpp"

namespace kestrum::application {

std::string describe_tolerance_rule(const std::optional<model::AutoMeasurementTolerance>& tolerance,
                                    model::AutoMeasurementEvaluationMode mode);

}  // namespace kestrum::application
