// The text of a workflow report: the results table (eleven columns; the run's steps, ROI
// results, tool values, validation findings and summary, preview steps and summary, and its
// error, in that order) and the PDF lines (identity, steps, validation, then the preview,
// inspection and automatic-measurement blocks the run holds). Table numbers have two decimals
// and a non-finite one an empty cell; PDF numbers three or four decimals, a non-finite one
// written "NaN", "inf" or "-inf".
#pragma once

#include <span>
#include <string>
#include <vector>

#include "model/auto_measurement_results.hpp"
#include "model/inspection.hpp"
#include "model/workflow.hpp"

namespace kestrum::application {

// Without the byte order mark.
std::string build_workflow_results_csv(const model::WorkflowRunResult& run);
std::vector<std::string> build_workflow_report_lines(const model::WorkflowRunResult& run);

// "{roiName} | {decision} | {difference, 3 decimals}% | {failureReason}" per ROI result.
void format_inspection_roi_report_lines(std::span<const model::ReferenceRoiInspectionResult> rois,
                                        std::vector<std::string>& lines);
// "{toolName} | {status} | {values} | {message}" per tool result, its values
// "{label} {value, 4 decimals} {unit}" joined with " | ".
void format_auto_measurement_tool_report_lines(std::span<const model::AutoMeasurementToolResult> tools,
                                               std::vector<std::string>& lines);

}  // namespace kestrum::application
