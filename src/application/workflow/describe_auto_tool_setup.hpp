// The summary lines of one automatic tool as the setup check and the execution preview show
// them: its type, effective direction and polarity, Search ROI, edge settings as the engine
// will use them, calibration, tolerance rule and whether the workflow can run it. A disabled
// tool is one line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/auto_measurement_tool.hpp"
#include "model/geometry.hpp"
#include "model/recipe.hpp"

namespace kestrum::application {

std::vector<std::string> describe_auto_tool_setup(
    const model::AutoMeasurementTool& tool, const model::RecipeDraft& draft,
    const std::optional<model::Size>& current_frame_size);

}  // namespace kestrum::application
