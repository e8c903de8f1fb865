// Records of the workflow and batch tests built in code: a run result with every optional
// member present and every nested record filled, and the batch records around it.
#pragma once

#include <cstdint>
#include <string>

#include "model/batch.hpp"
#include "model/workflow.hpp"

namespace kestrum::records::testing {

// The roots have no trailing separator; code that builds paths from them adds its own.
inline constexpr std::string_view kRoot = "/home/op/Pictures/KESTRUM Studio/WorkflowRuns";
inline constexpr std::string_view kBatchesRoot = "/home/op/Pictures/KESTRUM Studio/Batches";
// In canonical form: lower case with hyphens. The commit check refuses the same id in upper case,
// so a replacement must keep this form.
inline constexpr std::string_view kOperationId = "0f8c2a4e-9b1d-4c3e-8a7f-112233445566";
// Exactly 64 hex digits. Tests drop, add or replace one character and expect a refusal, which
// relies on this length.
inline constexpr std::string_view kFingerprint =
    "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
// Made of characters that sanitizing leaves alone, so it can serve as the name of the batch
// folder.
inline constexpr std::string_view kBatchId = "1760000000000_Line_A_3fa2c1";

// The number before the underscore equals started_at_ms in full_result(). With the id "other" the
// folder ends in "1760000000123_other", which the path rule refuses for any other operation id.
inline std::string run_folder(std::string_view id = kOperationId) {
  return std::string(kRoot) + "/1760000000123_" + std::string(id);
}

// Fills what the steps have in common. The finish time, duration and message stay at their
// defaults, so a caller sets them for a step that is to look finished.
inline model::WorkflowStepRunResult step(std::uint32_t index, std::string name,
                                         model::WorkflowStepStatus status) {
  model::WorkflowStepRunResult s;
  s.step_index = index;
  s.step_name = std::move(name);
  s.status = status;
  s.started_at_ms = 1760000000123;
  return s;
}

inline model::ReferenceInspectionResult inspection_result() {
  model::ReferenceInspectionResult r;
  r.evidence_context_id = "ctx-7";
  r.reference_id = "ref-1";
  // 1280 by 720 gives the 921600 inspected pixels set below, so a change of size should change
  // both.
  r.frame_size = {1280, 720};
  r.decision = model::ReferenceInspectionDecision::Ng;
  r.difference_percent = 3.25;
  r.difference_pixels = 1234;
  r.inspected_pixels = 921600;
  // The counts are set by hand and do not follow the list, which gets one entry. The projection
  // test depends on this difference.
  r.roi_count = 2;
  r.ng_count = 1;
  r.alignment_status = "success";
  r.alignment_offset_x = -2;
  r.alignment_offset_y = 3;
  r.alignment_score = 0.93;
  model::ReferenceRoiInspectionResult roi;
  roi.roi_id = "roi-1";
  roi.roi_name = "Label";
  roi.roi = {10, 20, 30, 40};
  roi.local_match_score = 0.5;
  roi.local_refinement_status = "success";
  // 6.5 lies above the threshold of 5.0, in keeping with the failure reason and the Ng decision.
  roi.difference_percent = 6.5;
  roi.threshold_percent = 5.0;
  roi.failure_reason = "Difference above threshold.";
  roi.decision = model::ReferenceInspectionDecision::Ng;
  r.roi_results.push_back(roi);
  r.message = "1 of 2 ROIs NG.";
  return r;
}

// The arguments let a test replace the first value or its unit, for instance with infinity, while
// the rest of the record stays valid.
inline model::AutoMeasurementBatchResult auto_result(double first_value = 10.25,
                                                     std::string unit = "mm") {
  model::AutoMeasurementBatchResult r;
  r.run_id = "auto-1";
  r.created_at_ms = 1760000000200;
  r.frame_size = {1280, 720};
  // Two tools are counted and one is listed, so a test can tell whether code reads the counts or
  // the list.
  r.tool_count = 2;
  r.measured_count = 2;
  r.ok_count = 1;
  r.ng_count = 1;
  model::AutoMeasurementToolResult tool;
  tool.tool_id = "tool-1";
  tool.tool_name = "Gap width";
  tool.status = model::AutoMeasurementResultStatus::Ok;
  tool.quality.level = model::AutoMeasurementQualityLevel::Good;
  tool.quality.score = 0.875;
  tool.message = "Within tolerance.";
  model::AutoMeasurementValue value;
  value.label = "Width";
  value.pixels = 205.0;
  // The value goes into both members, while the pixel length stays fixed: 205 pixels at the
  // default 10.25 mm make 0.05 mm a pixel.
  value.millimeters = first_value;
  value.value = first_value;
  value.unit = std::move(unit);
  tool.values.push_back(value);
  r.results.push_back(tool);
  return r;
}

// The paths lie in the folder of the default operation id, as the function takes no id of its own.
inline model::ReportArtifactReceipt receipt() {
  model::ReportArtifactReceipt r;
  r.report_id = "workflow-1760000000300";
  r.created_at_ms = 1760000000300;
  r.output_folder = run_folder();
  r.result_json_path = run_folder() + "/workflow_run_result.json";
  r.current_raw_image_path = run_folder() + "/current.jpg";
  r.reference_raw_image_path = run_folder() + "/reference.jpg";
  r.reference_annotated_image_path = run_folder() + "/reference_annotated.jpg";
  r.annotated_image_path = run_folder() + "/workflow_annotated.jpg";
  r.csv_path = run_folder() + "/workflow_results.csv";
  r.pdf_path = run_folder() + "/workflow_report.pdf";
  return r;
}

// Every optional member present, every nested record filled, texts that need escapes.
inline model::WorkflowRunResult full_result(std::string_view id = kOperationId) {
  model::WorkflowRunResult r;
  // The commit check accepts version 3 alone. Tests of older records lower this number on a copy.
  r.schema_version = 3;
  // Both ids are set from the one argument because a committed result must have them equal.
  r.operation_id = std::string(id);
  r.run_id = std::string(id);
  r.started_at_ms = 1760000000123;
  r.finished_at_ms = 1760000000456;
  r.recipe_id = "recipe-42";
  r.recipe_revision = 7;
  r.recipe_name = "Line \"A\" \u00d7 gauge";
  r.recipe_mode = model::RecipeMode::Mixed;
  r.configuration_fingerprint = std::string(kFingerprint);
  // The flag and the batch id belong together: with the flag false, the id is not relied on even
  // when present.
  r.batch_binding_known = true;
  r.active_batch_id = std::string(kBatchId);
  r.reference_content_sha256 = std::string(kFingerprint);
  r.overall_status = model::WorkflowRunStatus::Failed;
  r.frame_source = "Synthetic source";
  // Folder and file follow from the same id, so the record meets the output path rule for any
  // canonical id passed in.
  r.output_folder = run_folder(id);
  r.result_json_path = run_folder(id) + "/workflow_run_result.json";
  auto validate = step(1, "Validate Recipe", model::WorkflowStepStatus::Warning);
  // The finish lies 7 ms after the start time set by step(), which matches duration_ms. The second
  // step below is left without a finish time.
  validate.finished_at_ms = 1760000000130;
  validate.duration_ms = 7;
  validate.message = "Warning";
  validate.detail_lines = {"No calibration.", "Tab\there"};
  r.step_results.push_back(validate);
  r.step_results.push_back(step(2, "Build Execution Preview", model::WorkflowStepStatus::Passed));
  r.validation_result.severity = model::RecipeValidationSeverity::Warning;
  r.validation_result.issues.push_back({model::RecipeValidationSeverity::Warning,
                                        model::RecipeValidationCategory::Measurement, "no_calibration",
                                        "No calibration.", std::string("Calibrate the camera.")});
  r.validation_result.summary_lines = {"1 warning."};
  model::RecipeExecutionPreview preview;
  preview.severity = model::RecipeExecutionPreviewSeverity::Warning;
  preview.steps.push_back({1, model::WorkflowStepType::Inspect, "Inspect", {"2 ROIs"},
                           model::RecipeExecutionPreviewSeverity::Ready, "Ready"});
  preview.summary_lines = {"Ready with warnings."};
  r.execution_preview = preview;
  r.inspection_result = inspection_result();
  r.auto_measurement_result = auto_result();
  r.report_artifacts = receipt();
  // Differs from the inspection message on purpose of the projection: the test can see which of
  // the two texts a run item takes.
  r.error_message = "Report stopped.";
  return r;
}

// The recipe id, revision and fingerprint equal those of full_result(), so its runs can be
// appended. The recipe name differs and the append still succeeds, so the name is not part of the
// match. No run items are set.
inline model::BatchSessionInfo full_session() {
  model::BatchSessionInfo s;
  s.batch_id = std::string(kBatchId);
  s.recipe_id = "recipe-42";
  s.recipe_revision = 7;
  s.recipe_name = "Line A";
  s.recipe_mode = model::RecipeMode::Mixed;
  s.configuration_fingerprint = std::string(kFingerprint);
  s.started_at_ms = 1760000000000;
  s.finished_at_ms = 1760000009999;
  // A completed session refuses new runs, so a test that appends must set it to Active first.
  s.status = model::BatchSessionStatus::Completed;
  // The folder must be the root followed by the batch id, or the session fails the location rule.
  s.output_folder = std::string(kBatchesRoot) + "/" + std::string(kBatchId);
  s.exports = {"batch_session.json", "batch_summary.json", "batch_summary.csv", "batch_runs.csv",
               "batch_tool_results.csv"};
  return s;
}

}  // namespace kestrum::records::testing
