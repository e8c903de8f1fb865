// The run folders and the run history of the WorkflowRuns root: the files a commit writes
// into a run folder, the lookup of the folder that holds an operation's result, and the
// history file (newest first, at most 50 entries, one per run).
//
// Usage (the commit, under the workflow state lock):
//   application::write_workflow_output_files(runs, folder, result, manifest);
//   application::append_workflow_run_history(runs, result);
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "application/workflow_operations/workflow_runs.hpp"
#include "model/workflow.hpp"

namespace kestrum::application {

// The JSON result files in their order, then the manifest unless a valid one is there.
std::expected<void, CommandError> write_workflow_output_files(const WorkflowRuns& runs,
                                                              const std::filesystem::path& folder,
                                                              const model::WorkflowRunResult& result,
                                                              WorkflowResultManifest& manifest);

// The saved result of the operation: its one run folder, or the history's entry for it;
// none when it has neither.
std::expected<std::optional<model::WorkflowRunResult>, CommandError> find_workflow_output_for_operation(
    const WorkflowRuns& runs, std::string_view operation_id);

std::expected<std::vector<model::WorkflowRunHistoryItem>, CommandError> read_workflow_run_history(
    const WorkflowRuns& runs);
// An invalid history is never overwritten.
std::expected<void, CommandError> append_workflow_run_history(const WorkflowRuns& runs,
                                                              const model::WorkflowRunResult& result);

}  // namespace kestrum::application
