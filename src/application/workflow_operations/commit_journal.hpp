// The commit of a finished run and its recovery. The result is first written whole into
// "workflow_commit_journal.json"; then the run folder, the history, the Batch and the intent
// are written in that order, each write repeatable, and the journal goes last. A commit cut
// off anywhere is finished by replaying the journal: at start-up and before every workflow or
// Batch command. A run whose result exists is answered from it, never run again.
//
// Usage (the run command; both locks held, workflow state first):
//   auto journal = application::describe_interrupted_report_outcome(result, report_wanted);
//   application::write_workflow_commit_journal(runs, journal, folder, batch);
//   ... report stage ...
//   application::commit_workflow_result(runs, result, folder, batch, link, manifest);
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "application/workflow_operations/workflow_runs.hpp"
#include "model/recipe.hpp"
#include "model/workflow.hpp"

namespace kestrum::application {

// Writes the journal only when its text reads back as the same journal: a result that
// cannot be stored faithfully (a number that is not finite) is refused before anything is
// written ("workflow_output_json_failed", not recoverable).
std::expected<void, CommandError> write_workflow_commit_journal(const WorkflowRuns& runs,
                                                                const model::WorkflowRunResult& result,
                                                                const std::filesystem::path& output_folder,
                                                                const std::optional<std::string>& active_batch_id);
std::expected<void, CommandError> remove_workflow_commit_journal(const WorkflowRuns& runs);

std::expected<void, CommandError> commit_workflow_result(const WorkflowRuns& runs,
                                                         const model::WorkflowRunResult& result,
                                                         const std::filesystem::path& output_folder,
                                                         const std::optional<std::string>& active_batch_id,
                                                         WorkflowBatchLink& batch, WorkflowResultManifest& manifest);

// Replays a pending journal; none when nothing is pending. A failure leaves the journal.
std::expected<std::optional<model::WorkflowRunResult>, CommandError> recover_workflow_commit_journal(
    const WorkflowRuns& runs, WorkflowBatchLink& batch, WorkflowResultManifest& manifest);

std::expected<model::WorkflowRunResult, CommandError> read_workflow_result_for_operation(
    const WorkflowRuns& runs, std::string_view operation_id, std::string_view output_folder,
    std::string_view result_json_path);

// The saved result of the request's operation, made consistent (Batch, intent) before it is
// handed back; none when the operation has none.
std::expected<std::optional<model::WorkflowRunResult>, CommandError> recover_workflow_run_result(
    const WorkflowRuns& runs, std::string_view operation_id, const model::RecipeDocument& recipe,
    const std::optional<std::string>& active_batch_id, WorkflowBatchLink& batch);

inline constexpr std::string_view kReportInterruptedMessage =
    "The physical Workflow outcome was preserved, but report generation was interrupted before completion.";

// The result to keep if the report is cut short: without artifacts, "passed" lowered to
// "warning", its report step in warning. Unchanged when `interrupted` is false.
model::WorkflowRunResult describe_interrupted_report_outcome(const model::WorkflowRunResult& result,
                                                             bool interrupted);

// Where a result may be committed: the checks shared by the journal write and its replay.
std::expected<void, CommandError> validate_workflow_commit_result(const WorkflowRuns& runs,
                                                                  const model::WorkflowRunResult& result,
                                                                  const std::filesystem::path& output_folder);

}  // namespace kestrum::application
