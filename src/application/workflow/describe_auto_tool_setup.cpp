// The summary lines of one automatic tool (see describe_auto_tool_setup.hpp). Edge settings
// are shown clamped to the engine's ranges, so the operator reads the numbers the tool will
// use rather than the stored ones.
#include "application/workflow/describe_auto_tool_setup.hpp"

#include <algorithm>

#include "application/workflow/describe_tolerance_rule.hpp"
#include "application/workflow/recipe_setup_facts.hpp"
#include "domain/auto_measurement/edge_settings.hpp"
#include "domain/text/format_number.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::application {
namespace {

using model::AutoMeasurementDirection;
using model::AutoMeasurementToolType;
namespace engine = domain::auto_measurement;

// Decides which tools get the edge settings line and the Edge Preview hint; the others are pointed
// to their own measurement instead.
bool is_edge_pair_tool(AutoMeasurementToolType type) {
  return type == AutoMeasurementToolType::EdgeDistance || type == AutoMeasurementToolType::Width ||
         type == AutoMeasurementToolType::Height || type == AutoMeasurementToolType::Gap;
}

// Width and gap tools always search across, height tools down; the others follow their
// Search ROI unless it leaves the direction open.
AutoMeasurementDirection effective_direction(const model::AutoMeasurementTool& tool) {
  // The type wins over stored directions: a width tool whose Search ROI says Vertical is still
  // shown as Horizontal.
  switch (tool.tool_type) {
    case AutoMeasurementToolType::Width:
    case AutoMeasurementToolType::Gap:
      return AutoMeasurementDirection::Horizontal;
    case AutoMeasurementToolType::Height:
      return AutoMeasurementDirection::Vertical;
    default:
      break;
  }
  // Any in the ROI means undecided, so the tool's own direction is used, as it is when there is no
  // ROI. If both are Any, the line shows Any.
  if (tool.search_roi && tool.search_roi->direction != AutoMeasurementDirection::Any)
    return tool.search_roi->direction;
  return tool.direction;
}

std::string_view evaluation_text(model::AutoMeasurementEvaluationMode mode) {
  return mode == model::AutoMeasurementEvaluationMode::MeasureOnly ? "Measure Only"
                                                                   : "Tolerance Check";
}

std::string search_roi_line(const model::AutoMeasurementTool& tool) {
  // Only an absent ROI ends here. A disabled one is still printed with its rectangle, and its
  // state closes the line.
  if (!tool.search_roi) return "Search ROI: " + tool.name + " | Missing";
  const model::AutoMeasurementSearchRoi& roi = *tool.search_roi;
  return "Search ROI: " + tool.name + " | " + std::string(records::display_name(roi.roi_type)) +
         " | X " + std::to_string(roi.rect.x) + ", Y " + std::to_string(roi.rect.y) + ", W " +
         std::to_string(roi.rect.width) + ", H " + std::to_string(roi.rect.height) + " | " +
         std::string(enabled_text(roi.enabled));
}

// Clamps into local values only; the recipe keeps its stored settings.
std::string edge_pair_line(const model::AutoMeasurementTool& tool) {
  const model::AutoMeasurementEdgeSettings& edge = tool.edge_settings;
  const double band =
      std::clamp(edge.edge_band_ratio, engine::kSmallestBandRatio, engine::kLargestBandRatio);
  // Zero is the only threshold replaced: 0 is shown as 1, while 40 stays 40.
  const unsigned threshold = edge.threshold == 0 ? 1U : edge.threshold;
  const std::uint32_t minimum =
      std::clamp(edge.minimum_edge_points_per_band, engine::kSmallestMinimumPointsPerBand,
                 engine::kLargestMinimumPointsPerBand);
  const std::uint32_t maximum =
      std::clamp(edge.maximum_edge_points, engine::kSmallestMaximumEdgePoints,
                 engine::kLargestMaximumEdgePoints);
  return "Edge pair setup: " + tool.name + " | band ratio " + domain::format_fixed(band, 2) +
         " | threshold " + std::to_string(threshold) + " | smooth " +
         std::string(on_off(edge.smoothing_enabled)) + " | min " + std::to_string(minimum) +
         " | max " + std::to_string(maximum);
}

// Used only for tools outside the edge pair group, so the fallback wording is what Automatic Angle
// gets.
std::string_view measurement_name(AutoMeasurementToolType type) {
  switch (type) {
    case AutoMeasurementToolType::CircleDiameter:
      return "Circle Diameter";
    case AutoMeasurementToolType::RectangleWidthHeight:
      return "Width / Height";
    default:
      return "selected";
  }
}

// Looks at the type alone. A tool with a missing Search ROI can still read "Runnable" here; that
// problem is reported as a finding by check_enabled_tool.
std::string_view execution_text(AutoMeasurementToolType type) {
  switch (type) {
    case AutoMeasurementToolType::RectangleWidthHeight:
      return "Runnable for simple axis-aligned targets";
    case AutoMeasurementToolType::CircleDiameter:
      return "Runnable for Circle Diameter";
    case AutoMeasurementToolType::EdgeAngle:
      return "Not supported";
    default:
      return "Runnable";
  }
}

}  // namespace

// Lines come in a fixed order, each carrying the tool's name so that several tools can share one
// list. An enabled tool gives six lines, or seven when it has edge settings or separate width and
// height tolerances.
std::vector<std::string> describe_auto_tool_setup(
    const model::AutoMeasurementTool& tool, const model::RecipeDraft& draft,
    const std::optional<model::Size>& current_frame_size) {
  const std::string& name = tool.name;
  // A disabled tool is reduced to one line, with none of its settings shown.
  if (!tool.enabled) return {name + ": Disabled"};
  // Unlike the direction, polarity has no fallback for an open value: if a Search ROI exists, even
  // a disabled one, its polarity is shown and the tool's own is ignored.
  const model::AutoMeasurementEdgePolarity polarity =
      tool.search_roi ? tool.search_roi->polarity : tool.polarity;
  std::vector<std::string> lines;
  lines.push_back("Auto tool: " + name + " | " +
                  std::string(records::display_name(tool.tool_type)) + " | direction " +
                  std::string(records::display_name(effective_direction(tool))) + " | polarity " +
                  std::string(records::display_name(polarity)) + " | evaluation " +
                  std::string(evaluation_text(tool.evaluation_mode)));
  lines.push_back(search_roi_line(tool));
  if (is_edge_pair_tool(tool.tool_type)) {
    lines.push_back(edge_pair_line(tool));
    // The quality is a fixed text, since nothing here looks at an image; it tells the operator
    // which action would provide it.
    lines.push_back("ROI quality: " + name + " | Unknown - run Edge Preview");
  } else {
    lines.push_back("ROI quality: " + name + " | Unknown - run " +
                    std::string(measurement_name(tool.tool_type)) + " measurement");
  }
  // Calibration is held by the recipe, so this text is the same for each of its enabled tools
  // apart from the name.
  lines.push_back(
      "Auto calibration: " + name + " | " +
      (draft.manual_measurement.calibration ? "Available" : "Missing, pixel output only") +
      " | quality " + calibration_quality_text(draft, current_frame_size));
  // Follows the same split as the tolerance check in check_enabled_tool, so the limits shown are
  // the ones examined there.
  if (tool.tool_type == AutoMeasurementToolType::RectangleWidthHeight) {
    lines.push_back("Width tolerance: " + name + " | " +
                    describe_tolerance_rule(tool.width_tolerance, tool.evaluation_mode));
    lines.push_back("Height tolerance: " + name + " | " +
                    describe_tolerance_rule(tool.height_tolerance, tool.evaluation_mode));
  } else {
    lines.push_back("Auto tolerance: " + name + " | " +
                    describe_tolerance_rule(tool.tolerance, tool.evaluation_mode));
  }
  lines.push_back("Auto execution: " + name + " | " + std::string(execution_text(tool.tool_type)));
  return lines;
}

}  // namespace kestrum::application
