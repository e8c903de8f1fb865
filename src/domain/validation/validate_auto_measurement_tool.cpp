// Rules in their fixed order; ids compare as exact text. The tool's id and name need only be
// non-empty, while a Search ROI's id must not be blank.
#include "domain/validation/validate_auto_measurement_tool.hpp"

#include <cmath>

#include "base/trim_white_space.hpp"
#include "domain/validation/content_failure.hpp"
#include "domain/validation/validate_auto_measurement_tolerance.hpp"
#include "domain/validation/validate_search_roi_rect.hpp"

namespace kestrum::domain {
namespace {

// 0 passes and 0.5 fails; NaN and infinities fail.
bool usable_edge_band_ratio(double ratio) {
  return std::isfinite(ratio) && ratio >= 0.0 && ratio < 0.5;
}

}  // namespace

// Both id sets belong to the caller and must be the same objects for every tool of a recipe,
// otherwise duplicates between tools go unnoticed. Ids are added before the later rules run, so a
// failed call can leave its ids behind; the sets should not be reused after a failure.
std::expected<void, model::CommandError> validate_auto_measurement_tool(
    const model::AutoMeasurementTool& tool, std::uint32_t frame_width, std::uint32_t frame_height,
    std::unordered_set<std::string>& tool_ids_seen, std::unordered_set<std::string>& search_roi_ids_seen) {
  if (tool.id.empty() || tool.name.empty()) {
    return content_failure("recipe_auto_tool_identity_invalid",
                           "Every auto measurement tool must have an id and name.");
  }
  // insert reports false in `second` when the id is already there, so one call both tests and
  // records it.
  if (!tool_ids_seen.insert(tool.id).second) {
    return content_failure("recipe_auto_tool_id_duplicate",
                           "Auto measurement tool id '" + tool.id + "' is duplicated.");
  }
  const model::AutoMeasurementEdgeSettings& edges = tool.edge_settings;
  if (edges.maximum_edge_points == 0 || edges.minimum_edge_points_per_band == 0 ||
      !usable_edge_band_ratio(edges.edge_band_ratio)) {
    return content_failure("recipe_edge_settings_invalid",
                           "Edge settings require positive point counts and an edge band ratio between 0 and 0.5.");
  }
  // A tool without a Search ROI skips this block and still has its tolerance bands checked.
  if (const auto& search = tool.search_roi) {
    if (base::is_blank(search->id)) {
      return content_failure("recipe_search_roi_identity_invalid", "Every Search ROI must have an id.");
    }
    if (!search_roi_ids_seen.insert(search->id).second) {
      return content_failure("recipe_search_roi_id_duplicate", "Search ROI id '" + search->id + "' is duplicated.");
    }
    // The link is compared with the id of the tool that holds the ROI, so a tool copied under a
    // new id must have its link updated as well.
    if (search->linked_tool_id != tool.id) {
      return content_failure("recipe_search_roi_link_invalid",
                             "Search ROI '" + search->name + "' is not linked to its tool.");
    }
    // In any other mode the rectangle is not looked at, so a stale one cannot fail the tool.
    if (search->search_area_mode == model::AutoMeasurementSearchAreaMode::SearchRoi) {
      if (auto placed = validate_search_roi_rect(search->rect, frame_width, frame_height); !placed) return placed;
    }
  }
  // The list holds pointers, which avoids copying the optionals. Absent bands pass inside the
  // called check.
  for (const auto* band : {&tool.tolerance, &tool.width_tolerance, &tool.height_tolerance}) {
    if (auto checked = validate_auto_measurement_tolerance(*band); !checked) return checked;
  }
  return {};
}

}  // namespace kestrum::domain
