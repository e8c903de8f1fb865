// The workflow records: one executed step, the complete result of a run, the operation intent
// and commit journal that make a run crash-safe, the run history item, and the overview of a
// recipe's workflow with its setup readiness. Plain values; the requests that carry a recipe
// are in workflow_requests.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/auto_measurement_results.hpp"
#include "model/enumerations.hpp"
#include "model/inspection.hpp"
#include "model/recipe_validation.hpp"
#include "model/report.hpp"

namespace kestrum::model {

// Results built now carry 3; older results (0 to 2) are still read back.
inline constexpr std::uint32_t kWorkflowResultSchemaVersion = 3;
inline constexpr std::uint32_t kWorkflowOperationIntentSchemaVersion = 1;
// Separate from the result version because the journal nests a full WorkflowRunResult with its own
// schema_version: a journal at 1 normally holds a result at 3.
inline constexpr std::uint32_t kWorkflowCommitJournalSchemaVersion = 1;

struct WorkflowStepRunResult {
  // The default 0 is therefore no valid step number and has to be replaced.
  std::uint32_t step_index = 0;  // 1-based
  std::string step_name;
  WorkflowStepStatus status = WorkflowStepStatus::NotStarted;
  // Subtracting this from finished_at_ms does not give the step's own time. With a run start of
  // 1000 and a step ending at 1500, the 500 also covers the steps that ran before it.
  std::uint64_t started_at_ms = 0;  // the run's start, the same for every step
  std::optional<std::uint64_t> finished_at_ms;
  std::uint64_t duration_ms = 0;
  std::optional<std::string> message;
  std::vector<std::string> detail_lines;
  friend bool operator==(const WorkflowStepRunResult&, const WorkflowStepRunResult&) = default;
};

struct WorkflowRunResult {
  std::uint32_t schema_version = kWorkflowResultSchemaVersion;
  std::string operation_id;
  std::string run_id;
  std::uint64_t started_at_ms = 0;
  std::optional<std::uint64_t> finished_at_ms;
  std::string recipe_id;
  std::uint64_t recipe_revision = 0;
  std::string recipe_name;
  RecipeMode recipe_mode = RecipeMode::Draft;
  std::string configuration_fingerprint;
  // While this is false, an absent active_batch_id must not be read as proof that the run had no
  // batch.
  bool batch_binding_known = false;
  std::optional<std::string> active_batch_id;
  std::optional<std::string> reference_content_sha256;
  WorkflowRunStatus overall_status = WorkflowRunStatus::NotStarted;
  std::string frame_source;
  std::string output_folder;
  std::string result_json_path;
  std::vector<WorkflowStepRunResult> step_results;
  // Not optional, and its severity starts at Passed with no issues, so a result whose validation
  // was never filled in looks the same as one that passed. The sections below it can be none
  // instead.
  RecipeValidationResult validation_result;
  std::optional<RecipeExecutionPreview> execution_preview;
  std::optional<ReferenceInspectionResult> inspection_result;
  std::optional<AutoMeasurementBatchResult> auto_measurement_result;
  std::optional<ReportArtifactReceipt> report_artifacts;
  std::optional<std::string> error_message;
  friend bool operator==(const WorkflowRunResult&, const WorkflowRunResult&) = default;
};

// Shares its operation, recipe, revision, fingerprint and batch members with WorkflowRunResult, so
// an intent and a result can be matched field by field. It holds no result itself; that is carried
// by WorkflowCommitJournal.
struct WorkflowOperationIntent {
  std::uint32_t schema_version = kWorkflowOperationIntentSchemaVersion;
  std::string operation_id;  // canonical; also the name of the operation's folder
  std::string recipe_id;
  std::uint64_t recipe_revision = 0;
  std::string configuration_fingerprint;
  std::optional<std::string> active_batch_id;
  std::uint64_t started_at_ms = 0;
  std::string output_folder;
  WorkflowOperationPhase phase = WorkflowOperationPhase::Reserved;
  // This and reconciled_at_ms start as none, in step with the initial Reserved phase. Test for
  // presence and not for 0, because an optional holding 0 counts as set.
  std::optional<std::uint64_t> committed_at_ms;
  std::optional<std::uint64_t> reconciled_at_ms;
  friend bool operator==(const WorkflowOperationIntent&, const WorkflowOperationIntent&) = default;
};

struct WorkflowCommitJournal {
  std::uint32_t schema_version = kWorkflowCommitJournalSchemaVersion;
  WorkflowRunResult result;
  // The nested result has its own output_folder and active_batch_id. The type does not tie the
  // copies together, so code that changes one has to update the other.
  std::string output_folder;
  std::optional<std::string> active_batch_id;
  friend bool operator==(const WorkflowCommitJournal&, const WorkflowCommitJournal&) = default;
};

struct WorkflowReconciliationReceipt {
  std::string operation_id;
  // A plain number here but optional in the intent, so 0 is the only sign of an unset time.
  std::uint64_t reconciled_at_ms = 0;
  friend bool operator==(const WorkflowReconciliationReceipt&,
                         const WorkflowReconciliationReceipt&) = default;
};

struct WorkflowRunHistoryItem {
  std::string operation_id;
  std::string run_id;
  std::uint64_t started_at_ms = 0;
  std::optional<std::uint64_t> finished_at_ms;
  std::string recipe_id;
  std::string recipe_name;
  std::uint64_t recipe_revision = 0;
  RecipeMode recipe_mode = RecipeMode::Draft;
  WorkflowRunStatus workflow_status = WorkflowRunStatus::NotStarted;
  // Shares its name with the optional record in WorkflowRunResult but is only a short text. The
  // default is empty, which is none of the four values, so a run without an inspection still needs
  // "-" written.
  std::string inspection_result;  // "ok", "ng", "failed", or "-" without an inspection
  std::uint32_t roi_count = 0;
  std::uint32_t ng_count = 0;
  std::string output_folder;
  std::string result_json_path;
  std::string message;
  friend bool operator==(const WorkflowRunHistoryItem&, const WorkflowRunHistoryItem&) = default;
};

struct WorkflowOverviewNode {
  std::string node_id;
  std::string title;
  WorkflowNodeStatus status = WorkflowNodeStatus::Ready;
  std::string description;
  std::string message;
  std::vector<std::string> parameters;
  // Nodes own their children by value, which std::vector permits for a type still being defined.
  // Copying or comparing a node therefore walks its whole subtree, and a cycle cannot be formed.
  std::vector<WorkflowOverviewNode> children;
  friend bool operator==(const WorkflowOverviewNode&, const WorkflowOverviewNode&) = default;
};

struct WorkflowOverviewTree {
  std::vector<WorkflowOverviewNode> roots;
  // Refers to a node by id and not by pointer, so it survives copying the tree. Finding the node
  // means searching roots and their children, and the id may match nothing.
  std::optional<std::string> selected_node_id;
  friend bool operator==(const WorkflowOverviewTree&, const WorkflowOverviewTree&) = default;
};

struct SetupReadiness {
  SetupReadinessStatus status = SetupReadinessStatus::Ready;
  std::string next_action;
  std::string summary;
  friend bool operator==(const SetupReadiness&, const SetupReadiness&) = default;
};

// Default construction gives a Passed validation, a Ready preview, Ready readiness and an empty
// tree. Fill all four members before showing it, or an unchecked recipe appears ready to run.
struct WorkflowOverview {
  RecipeValidationResult validation;
  RecipeExecutionPreview preview;
  WorkflowOverviewTree tree;
  SetupReadiness readiness;
  friend bool operator==(const WorkflowOverview&, const WorkflowOverview&) = default;
};

}  // namespace kestrum::model
