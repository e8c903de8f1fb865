// JSON forms of the workflow records: step results, run results, the operation intent and
// commit journal, the reconciliation receipt, the run history item and the overview. The
// run request and the two operation requests embed a recipe document and are described
// with the recipe records. Readers refuse what the records' member rules refuse; every
// member is always written.
//
// Usage:
//   auto result = records::from_json_slice<model::WorkflowRunResult>(bytes);   // stored file
//   auto text = records::workflow_file_text(journal, records::kWorkflowCommitJournalCommitKind);
//   auto history = records::workflow_run_history_from_json_slice(bytes);  // sorted, <= 50
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "model/command_error.hpp"
#include "model/workflow.hpp"
#include "records/auto_measurement_results.hpp"
#include "records/describe.hpp"
#include "records/inspection.hpp"
#include "records/recipe_validation.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::records {

// A step without finishedAtMs, durationMs and message still reads, so a step that has not finished
// can be stored. One without detailLines is refused, even if there is nothing to tell.
template <>
struct Describe<model::WorkflowStepRunResult> {
  using R = model::WorkflowStepRunResult;
  static constexpr std::string_view name = "WorkflowStepRunResult";
  static constexpr auto members = MemberList{
      required("stepIndex", &R::step_index),
      required("stepName", &R::step_name),
      required("status", &R::status),
      required("startedAtMs", &R::started_at_ms),
      none_able("finishedAtMs", &R::finished_at_ms),
      defaulted("durationMs", &R::duration_ms),
      none_able("message", &R::message),
      required("detailLines", &R::detail_lines)};
};

// activeBatchId may be none, and batchBindingKnown is carried beside it, so look at both before
// taking none to mean that no Batch was active. Both batchBindingKnown and operationId fall back
// to a default when the file lacks them.
template <>
struct Describe<model::WorkflowRunResult> {
  using R = model::WorkflowRunResult;
  static constexpr std::string_view name = "WorkflowRunResult";
  // The validation result is required, while the preview, the inspection and measurement results,
  // the report receipt and the error message can each be none. A run that ended early therefore
  // still has a valid form, and readers must test each of these before use.
  static constexpr auto members = MemberList{
      required("schemaVersion", &R::schema_version),
      defaulted("operationId", &R::operation_id),
      required("runId", &R::run_id),
      required("startedAtMs", &R::started_at_ms),
      none_able("finishedAtMs", &R::finished_at_ms),
      required("recipeId", &R::recipe_id),
      required("recipeRevision", &R::recipe_revision),
      required("recipeName", &R::recipe_name),
      required("recipeMode", &R::recipe_mode),
      required("configurationFingerprint", &R::configuration_fingerprint),
      defaulted("batchBindingKnown", &R::batch_binding_known),
      none_able("activeBatchId", &R::active_batch_id),
      none_able("referenceContentSha256", &R::reference_content_sha256),
      required("overallStatus", &R::overall_status),
      required("frameSource", &R::frame_source),
      required("outputFolder", &R::output_folder),
      required("resultJsonPath", &R::result_json_path),
      required("stepResults", &R::step_results),
      required("validationResult", &R::validation_result),
      none_able("executionPreview", &R::execution_preview),
      none_able("inspectionResult", &R::inspection_result),
      none_able("autoMeasurementResult", &R::auto_measurement_result),
      none_able("reportArtifacts", &R::report_artifacts),
      none_able("errorMessage", &R::error_message)};
};

// Members are read one by one, so the table does not tie the phase to committedAtMs or
// reconciledAtMs. Keeping them in agreement is up to the code that fills the record.
template <>
struct Describe<model::WorkflowOperationIntent> {
  using R = model::WorkflowOperationIntent;
  static constexpr std::string_view name = "WorkflowOperationIntent";
  static constexpr auto members = MemberList{
      required("schemaVersion", &R::schema_version),
      required("operationId", &R::operation_id),
      required("recipeId", &R::recipe_id),
      required("recipeRevision", &R::recipe_revision),
      required("configurationFingerprint", &R::configuration_fingerprint),
      none_able("activeBatchId", &R::active_batch_id),
      required("startedAtMs", &R::started_at_ms),
      required("outputFolder", &R::output_folder),
      required("phase", &R::phase),
      none_able("committedAtMs", &R::committed_at_ms),
      none_able("reconciledAtMs", &R::reconciled_at_ms)};
};

// The journal holds the whole run result, so a change to the members of WorkflowRunResult changes
// this file's form too. The output folder and the active Batch stand both here and inside the
// result, and the table does not compare the two copies.
template <>
struct Describe<model::WorkflowCommitJournal> {
  using R = model::WorkflowCommitJournal;
  static constexpr std::string_view name = "WorkflowCommitJournal";
  static constexpr auto members = MemberList{
      required("schemaVersion", &R::schema_version), required("result", &R::result),
      required("outputFolder", &R::output_folder),
      none_able("activeBatchId", &R::active_batch_id)};
};

// operationId is required here, though a run result or a history item may lack it: a receipt that
// names no operation would be of no use.
template <>
struct Describe<model::WorkflowReconciliationReceipt> {
  using R = model::WorkflowReconciliationReceipt;
  static constexpr std::string_view name = "WorkflowReconciliationReceipt";
  static constexpr auto members = MemberList{required("operationId", &R::operation_id),
                                             required("reconciledAtMs", &R::reconciled_at_ms)};
};

// Required asks for presence, not for content. An item whose runId is "" passes this table and is
// dropped later, when the history is put in order, whereas an item with no runId member is a read
// error. The recipe revision may be missing here, though a run result must have it.
template <>
struct Describe<model::WorkflowRunHistoryItem> {
  using R = model::WorkflowRunHistoryItem;
  static constexpr std::string_view name = "WorkflowRunHistoryItem";
  static constexpr auto members = MemberList{
      defaulted("operationId", &R::operation_id),
      required("runId", &R::run_id),
      required("startedAtMs", &R::started_at_ms),
      none_able("finishedAtMs", &R::finished_at_ms),
      required("recipeId", &R::recipe_id),
      required("recipeName", &R::recipe_name),
      defaulted("recipeRevision", &R::recipe_revision),
      required("recipeMode", &R::recipe_mode),
      required("workflowStatus", &R::workflow_status),
      required("inspectionResult", &R::inspection_result),
      required("roiCount", &R::roi_count),
      required("ngCount", &R::ng_count),
      required("outputFolder", &R::output_folder),
      required("resultJsonPath", &R::result_json_path),
      required("message", &R::message)};
};

// A leaf node must still give its parameters and children, as both are required; leaving them out
// is not a short way to say there are none.
template <>
struct Describe<model::WorkflowOverviewNode> {
  using R = model::WorkflowOverviewNode;
  static constexpr std::string_view name = "WorkflowOverviewNode";
  static constexpr auto members = MemberList{
      required("nodeId", &R::node_id),         required("title", &R::title),
      required("status", &R::status),          required("description", &R::description),
      required("message", &R::message),        required("parameters", &R::parameters),
      required("children", &R::children)};
};

// selectedNodeId is not looked up among the roots, so a reader has to cope with an id that no node
// carries as well as with none.
template <>
struct Describe<model::WorkflowOverviewTree> {
  using R = model::WorkflowOverviewTree;
  static constexpr std::string_view name = "WorkflowOverviewTree";
  static constexpr auto members = MemberList{required("roots", &R::roots),
                                             none_able("selectedNodeId", &R::selected_node_id)};
};

// nextAction is required here, but the key of the same name in a RecipeValidationIssue may be
// none, so the two cannot share one reading rule.
template <>
struct Describe<model::SetupReadiness> {
  using R = model::SetupReadiness;
  static constexpr std::string_view name = "SetupReadiness";
  static constexpr auto members =
      MemberList{required("status", &R::status), required("nextAction", &R::next_action),
                 required("summary", &R::summary)};
};

// The keys are shorter than those of the same parts in a run result: "validation" and "preview"
// here, "validationResult" and "executionPreview" there. The preview is also required here, while
// a run result may have none.
template <>
struct Describe<model::WorkflowOverview> {
  using R = model::WorkflowOverview;
  static constexpr std::string_view name = "WorkflowOverview";
  static constexpr auto members =
      MemberList{required("validation", &R::validation), required("preview", &R::preview),
                 required("tree", &R::tree), required("readiness", &R::readiness)};
};

// Compiled once, in records/instantiate/workflow.cpp.
extern template struct RecordForms<model::WorkflowStepRunResult>;
// These declarations must match the definitions in the instantiating source one for one. They
// follow the Describe specialisations because a specialisation has to be declared before the first
// use that would instantiate the general template.
extern template struct RecordForms<model::WorkflowRunResult>;
extern template struct RecordForms<model::WorkflowOperationIntent>;
extern template struct RecordForms<model::WorkflowCommitJournal>;
extern template struct RecordForms<model::WorkflowReconciliationReceipt>;
extern template struct RecordForms<model::WorkflowRunHistoryItem>;
extern template struct RecordForms<model::WorkflowOverviewNode>;
extern template struct RecordForms<model::WorkflowOverviewTree>;
extern template struct RecordForms<model::SetupReadiness>;
extern template struct RecordForms<model::WorkflowOverview>;

// ---- Files of the WorkflowRuns root ------------------------------------------------------

inline constexpr std::string_view kWorkflowRunResultFileName = "workflow_run_result.json";
inline constexpr std::string_view kWorkflowCommitJournalFileName = "workflow_commit_journal.json";
inline constexpr std::string_view kWorkflowRunHistoryFileName = "workflow_run_history.json";
inline constexpr std::string_view kWorkflowOperationsFolderName = "workflow_operations";
// The name holds no operation id, so two intents cannot lie in the same folder.
inline constexpr std::string_view kWorkflowOperationIntentFileName = "operation.json";

// Commit kinds: each names the durable commit of one file, and begins the codes of its
// failures. The intent file and the operation's folder have kinds of their own.
inline constexpr std::string_view kWorkflowResultCommitKind = "workflow_result";
// The kind also appears in serialization failures, but in the message and not the code. For this
// one the text begins "Unable to serialize workflow_commit_journal: ", under the code shared by
// all kinds.
inline constexpr std::string_view kWorkflowCommitJournalCommitKind = "workflow_commit_journal";
inline constexpr std::string_view kWorkflowOperationIntentCommitKind = "workflow_operation_intent";
// This text is also the beginning of the intent's kind. Code that tells failures apart by the
// start of their code must test "workflow_operation_intent" first.
inline constexpr std::string_view kWorkflowOperationFolderCommitKind = "workflow_operation";
// workflow_run_history_file_text passes this kind itself, so its callers give only the items.
inline constexpr std::string_view kWorkflowHistoryCommitKind = "workflow_history";

// The limit belongs to history order, which the reader applies. The file text function writes the
// items as given: a list of 60 with good runIds is written as 60 and read back as the newest 50.
inline constexpr std::size_t kWorkflowRunHistoryLimit = 50;

// The fixed step names of a run, in the order a run records them.
inline constexpr std::string_view kStepValidateRecipe = "Validate Recipe";
// A step result stores its name as text, so rewording one of these constants leaves stored results
// with the former words, and a comparison with the constant no longer finds them.
inline constexpr std::string_view kStepBuildExecutionPreview = "Build Execution Preview";
inline constexpr std::string_view kStepCaptureCurrentFrame = "Capture Current Frame";
inline constexpr std::string_view kStepInspectCompare = "Inspect / Compare";
// Compare the three measurement names whole: "Auto Measurement Branch" and "Manual Measurement
// Branch" both end in the text of the plain "Measurement Branch".
inline constexpr std::string_view kStepAutoMeasurementBranch = "Auto Measurement Branch";
inline constexpr std::string_view kStepManualMeasurementBranch = "Manual Measurement Branch";
inline constexpr std::string_view kStepMeasurementBranch = "Measurement Branch";
inline constexpr std::string_view kStepGenerateReportOutputs = "Generate Report Outputs";
inline constexpr std::string_view kStepSaveWorkflowResult = "Save Workflow Result";

// The pretty file text of a workflow file: the record, then one line feed. A record that
// cannot be written gives "workflow_output_json_failed", "Unable to serialize <kind>: ..."
// (not recoverable); nothing is produced then.
inline constexpr std::string_view kWorkflowOutputJsonFailedCode = "workflow_output_json_failed";
// Both views are copied into the message, so neither has to outlive the call.
model::CommandError workflow_output_json_failed(std::string_view kind, std::string_view cause);

// Pretty text and one line feed, or the error `failure` makes of the writer's cause.
template <class T, class Failure>
std::expected<std::string, model::CommandError> pretty_file_text(const T& record,
                                                                 Failure&& failure) {
  auto text = to_json_pretty(record);
  // The view points into the error held by the local text, which is gone once this function
  // returns. A failure callable must therefore copy what it keeps, as workflow_output_json_failed
  // does.
  if (!text) return std::unexpected(failure(std::string_view(text.error().message)));
  // The line feed is added only after the check, since an expected that holds an error has no
  // string to append to.
  text->push_back('\n');
  // The string sits inside another expected, so a plain return of it would copy the whole text;
  // the move hands its buffer over.
  return std::move(*text);
}

// T may be a single record or a vector of them, as the history file shows. The kind is used only
// on failure and leaves no trace in the text.
template <class T>
std::expected<std::string, model::CommandError> workflow_file_text(const T& record,
                                                                   std::string_view kind) {
  // Capturing the kind by reference is enough, because pretty_file_text calls the lambda before it
  // returns and does not keep it.
  return pretty_file_text(record, [&](std::string_view cause) {
    return workflow_output_json_failed(kind, cause);
  });
}

// "workflow_run_history.json": a pretty array of items and one line feed ("[]\n" when
// empty).
std::expected<std::string, model::CommandError> workflow_run_history_file_text(
    const std::vector<model::WorkflowRunHistoryItem>& items);

// Reads the history text and puts it in history order (records/workflow_history.hpp):
// blank runIds dropped, newest first, at most 50.
std::expected<std::vector<model::WorkflowRunHistoryItem>, ReadError>
workflow_run_history_from_json_slice(std::string_view bytes);

}  // namespace kestrum::records
