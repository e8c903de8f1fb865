// The requests of the automatic measurement commands and the results that only those
// commands answer: repeatability result, edge preview and export receipt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/auto_measurement_geometry.hpp"
#include "model/auto_measurement_repeatability.hpp"
#include "model/auto_measurement_results.hpp"
#include "model/auto_measurement_tool.hpp"
#include "model/enumerations.hpp"
#include "model/geometry.hpp"
#include "model/manual_measurement.hpp"

namespace kestrum::model {

// Carries the inputs of the automatic measurement commands and the three answers that belong to
// them alone. A run takes a list of tools, repeatability and edge preview take exactly one, and
// export takes a complete AutoMeasurementBatchResult instead of tools. The run id and creation
// time appear in the run and repeatability requests and again in their results. No request holds
// pixel data.
struct AutoMeasurementRunRequest {
  std::string run_id;
  std::uint64_t created_at_ms = 0;
  // May be empty, and each tool has its own enabled flag, so the length of the list is not the
  // number of enabled tools.
  std::vector<AutoMeasurementTool> tools;
  // One calibration for the whole list, not one per tool.
  std::optional<CalibrationInfo> calibration;
  friend bool operator==(const AutoMeasurementRunRequest&,
                         const AutoMeasurementRunRequest&) = default;
};

// The range of runs_requested (2 to 10) is the command's check, not the reader's.
struct AutoMeasurementRepeatabilityRequest {
  std::string run_id;
  std::uint64_t created_at_ms = 0;
  AutoMeasurementTool tool;
  std::optional<CalibrationInfo> calibration;
  // The default of 0 lies outside the accepted range, so a caller has to set the count.
  std::uint32_t runs_requested = 0;
  friend bool operator==(const AutoMeasurementRepeatabilityRequest&,
                         const AutoMeasurementRepeatabilityRequest&) = default;
};

struct AutoMeasurementEdgePreviewRequest {
  // The only input: there is no run id to match an answer by, but the preview carries the tool id
  // and the search ROI id.
  AutoMeasurementTool tool;
  friend bool operator==(const AutoMeasurementEdgePreviewRequest&,
                         const AutoMeasurementEdgePreviewRequest&) = default;
};

struct AutoMeasurementExportRequest {
  std::string recipe_name;
  std::string frame_source;
  // Held by value, so copying the request copies every tool result with its geometry and
  // diagnostics.
  AutoMeasurementBatchResult result;
  friend bool operator==(const AutoMeasurementExportRequest&,
                         const AutoMeasurementExportRequest&) = default;
};

struct AutoMeasurementExportReceipt {
  // The enumeration has no "unset" value, so a receipt that was never filled reads as Json.
  AutoMeasurementExportFormat format = AutoMeasurementExportFormat::Json;
  std::string path;
  std::string filename;
  std::string run_id;
  std::uint64_t created_at_ms = 0;
  friend bool operator==(const AutoMeasurementExportReceipt&,
                         const AutoMeasurementExportReceipt&) = default;
};

struct AutoMeasurementRepeatabilityResult {
  std::string run_id;
  std::uint64_t created_at_ms = 0;
  Size frame_size;
  AutoMeasurementRepeatabilitySummary summary;
  // One full tool result is kept, however many runs were made; the summary has the list for single
  // values.
  AutoMeasurementToolResult latest_result;
  friend bool operator==(const AutoMeasurementRepeatabilityResult&,
                         const AutoMeasurementRepeatabilityResult&) = default;
};

// Unlike the edge-pair geometry, absent lines are written here as null.
struct AutoMeasurementEdgePreview {
  std::string tool_id;
  std::string search_roi_id;
  std::string roi_name;
  AutoMeasurementToolType tool_type = AutoMeasurementToolType::EdgeDistance;
  AutoMeasurementDirection direction = AutoMeasurementDirection::Horizontal;
  AutoMeasurementEdgePolarity polarity = AutoMeasurementEdgePolarity::Any;
  // Eight bits, 0 to 255; adding 1 to a stored 255 wraps it to 0.
  std::uint8_t threshold = 0;
  // Stored apart from edge_points, and nothing here ties it to the size of that list.
  std::uint32_t edge_point_count = 0;
  std::vector<AutoMeasurementEdgePoint> edge_points;
  std::optional<AutoMeasurementCandidateLine> candidate_line;
  // Two sets of fields live side by side: edge_points with candidate_line, and the _a and _b
  // points with first_edge and second_edge. The type lets both be filled, so the writer has to
  // keep this flag in step with them.
  bool uses_pair_preview = false;
  std::optional<AutoMeasurementCandidateLine> first_edge;
  std::optional<AutoMeasurementCandidateLine> second_edge;
  std::uint32_t edge_point_count_a = 0;
  std::uint32_t edge_point_count_b = 0;
  std::vector<AutoMeasurementEdgePoint> edge_points_a;
  std::vector<AutoMeasurementEdgePoint> edge_points_b;
  AutoMeasurementQualityLevel edge_quality = AutoMeasurementQualityLevel::Invalid;
  AutoMeasurementResultStatus status = AutoMeasurementResultStatus::NotRun;
  std::string message;
  friend bool operator==(const AutoMeasurementEdgePreview&,
                         const AutoMeasurementEdgePreview&) = default;
};

}  // namespace kestrum::model
