// The two starting points of every tool result: a result without measurement that carries
// only a status and a message, and the not-evaluated diagnostics.
// Refuses nothing.
#pragma once

#include <string_view>

#include "model/auto_measurement.hpp"

namespace kestrum::domain::auto_measurement {

model::AutoMeasurementDiagnostics default_auto_diagnostics();

// Quality "poor" with score 0 and the message as its text, no values, geometry "none".
model::AutoMeasurementToolResult build_tool_result(const model::AutoMeasurementTool& tool,
                                                   model::AutoMeasurementResultStatus status, std::string_view message);

// The tool's identity members of a result, with the not-evaluated diagnostics.
model::AutoMeasurementToolResult start_tool_result(const model::AutoMeasurementTool& tool);

}  // namespace kestrum::domain::auto_measurement
