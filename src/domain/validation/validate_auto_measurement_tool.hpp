// One automatic measurement tool of a recipe: id and name present, the id and its Search
// ROI's id unique over the whole recipe, usable edge settings, a Search ROI that belongs to
// its tool and lies inside the capture frame (a "full-frame" one is not placed), and its three
// tolerance bands. Records the tool's and the Search ROI's ids in the sets as it goes.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <unordered_set>

#include "model/auto_measurement_tool.hpp"
#include "model/command_error.hpp"

namespace kestrum::domain {

std::expected<void, model::CommandError> validate_auto_measurement_tool(
    const model::AutoMeasurementTool& tool, std::uint32_t frame_width, std::uint32_t frame_height,
    std::unordered_set<std::string>& tool_ids_seen, std::unordered_set<std::string>& search_roi_ids_seen);

}  // namespace kestrum::domain
