// JSON forms of the automatic measurement command requests (read from command arguments;
// the export request is also written as the export file) and of the answers only those
// commands give: export receipt, edge preview and repeatability result (written only).
// Reading checks the form, never a range: a runsRequested of 0 or 11 reads.
#pragma once

#include <string_view>

#include "model/auto_measurement_requests.hpp"
#include "records/auto_measurement_geometry.hpp"
#include "records/auto_measurement_repeatability.hpp"
#include "records/auto_measurement_results.hpp"
#include "records/auto_measurement_tool.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"
#include "records/manual_measurement.hpp"

namespace kestrum::records {

// Describes what goes into and comes out of the automatic measurement commands as JSON tables. The
// request records hold whole tools, a calibration or a finished result as nested members, which is
// why the headers with those forms are included here. The answers are built the same way: the
// repeatability result carries both the summary and the latest full result. These tables fix keys,
// order and which members may be absent, so limits on the values have to be checked by the code
// that takes the request.
template <>
struct Describe<model::AutoMeasurementRunRequest> {
  using R = model::AutoMeasurementRunRequest;
  static constexpr std::string_view name = "AutoMeasurementRunRequest";
  // The run id and the creation time are part of the request and required, so they are given by
  // the sender and not made up while reading. Only the calibration may be null.
  static constexpr auto members =
      MemberList{required("runId", &R::run_id), required("createdAtMs", &R::created_at_ms),
                 required("tools", &R::tools), none_able("calibration", &R::calibration)};
};

template <>
struct Describe<model::AutoMeasurementRepeatabilityRequest> {
  using R = model::AutoMeasurementRepeatabilityRequest;
  static constexpr std::string_view name = "AutoMeasurementRepeatabilityRequest";
  // This takes a single tool under "tool", where the run request takes a list under "tools". In an
  // array the number of runs is the fifth element, after the calibration, so a missing calibration
  // must be written as null to keep it there.
  static constexpr auto members =
      MemberList{required("runId", &R::run_id), required("createdAtMs", &R::created_at_ms),
                 required("tool", &R::tool), none_able("calibration", &R::calibration),
                 required("runsRequested", &R::runs_requested)};
};

template <>
struct Describe<model::AutoMeasurementEdgePreviewRequest> {
  using R = model::AutoMeasurementEdgePreviewRequest;
  static constexpr std::string_view name = "AutoMeasurementEdgePreviewRequest";
  static constexpr auto members = MemberList{required("tool", &R::tool)};
};

template <>
struct Describe<model::AutoMeasurementExportRequest> {
  using R = model::AutoMeasurementExportRequest;
  static constexpr std::string_view name = "AutoMeasurementExportRequest";
  // The export nests the complete result instead of naming a run by its id, so the written file
  // can be read without looking anything up. A change to the tables of the result records
  // therefore changes the export file as well.
  static constexpr auto members =
      MemberList{required("recipeName", &R::recipe_name), required("frameSource", &R::frame_source),
                 required("result", &R::result)};
};

template <>
struct Describe<model::AutoMeasurementExportReceipt> {
  using R = model::AutoMeasurementExportReceipt;
  static constexpr std::string_view name = "AutoMeasurementExportReceipt";
  // The path and the filename are two independent members; no rule here makes the path end in the
  // filename, so the code that fills the receipt has to keep them in step.
  static constexpr auto members =
      MemberList{required("format", &R::format), required("path", &R::path),
                 required("filename", &R::filename), required("runId", &R::run_id),
                 required("createdAtMs", &R::created_at_ms)};
};

template <>
struct Describe<model::AutoMeasurementRepeatabilityResult> {
  using R = model::AutoMeasurementRepeatabilityResult;
  static constexpr std::string_view name = "AutoMeasurementRepeatabilityResult";
  static constexpr auto members =
      MemberList{required("runId", &R::run_id), required("createdAtMs", &R::created_at_ms),
                 required("frameSize", &R::frame_size), required("summary", &R::summary),
                 required("latestResult", &R::latest_result)};
};

// Absent lines are written as null here, unlike in the edge-pair geometry.
template <>
struct Describe<model::AutoMeasurementEdgePreview> {
  using R = model::AutoMeasurementEdgePreview;
  static constexpr std::string_view name = "AutoMeasurementEdgePreview";
  // Twenty members, of which only the three lines are none-able, so each written preview has all
  // twenty keys. The point counts stand beside their lists and are not derived from them: a list
  // of 12 points needs its count set to 12 by the code that builds the preview. The single list
  // with its candidate line and the A and B lists with their two edges are all present whatever
  // usesPairPreview says.
  static constexpr auto members = MemberList{required("toolId", &R::tool_id),
                                             required("searchRoiId", &R::search_roi_id),
                                             required("roiName", &R::roi_name),
                                             required("toolType", &R::tool_type),
                                             required("direction", &R::direction),
                                             required("polarity", &R::polarity),
                                             required("threshold", &R::threshold),
                                             required("edgePointCount", &R::edge_point_count),
                                             required("edgePoints", &R::edge_points),
                                             none_able("candidateLine", &R::candidate_line),
                                             required("usesPairPreview", &R::uses_pair_preview),
                                             none_able("firstEdge", &R::first_edge),
                                             none_able("secondEdge", &R::second_edge),
                                             required("edgePointCountA", &R::edge_point_count_a),
                                             required("edgePointCountB", &R::edge_point_count_b),
                                             required("edgePointsA", &R::edge_points_a),
                                             required("edgePointsB", &R::edge_points_b),
                                             required("edgeQuality", &R::edge_quality),
                                             required("status", &R::status),
                                             required("message", &R::message)};
};

// Compiled once, in records/instantiate/auto_measurement_requests.cpp.
extern template struct RecordForms<model::AutoMeasurementRunRequest>;
// A new request or answer needs its Describe table above this block, as a specialization must be
// declared before the first use that would instantiate the general template.
extern template struct RecordForms<model::AutoMeasurementRepeatabilityRequest>;
extern template struct RecordForms<model::AutoMeasurementEdgePreviewRequest>;
extern template struct RecordForms<model::AutoMeasurementExportRequest>;
extern template struct RecordForms<model::AutoMeasurementExportReceipt>;
extern template struct RecordForms<model::AutoMeasurementRepeatabilityResult>;
extern template struct RecordForms<model::AutoMeasurementEdgePreview>;

}  // namespace kestrum::records
