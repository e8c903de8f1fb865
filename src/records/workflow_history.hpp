// The run history as the workflow files keep it: the one-line item of a committed run, the
// order of the stored list (newest first, at most 50, blank run ids dropped) and the list
// after a run is committed. Pure; the file is read and written by the workflow files.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "model/workflow.hpp"
#include "records/workflow.hpp"

namespace kestrum::records {


// "NotStarted", "Passed", ...: the status as the history message names it.
std::string_view workflow_run_status_name(model::WorkflowRunStatus status);
// "Ok", "Ng", "Failed".
std::string_view inspection_decision_name(model::ReferenceInspectionDecision decision);

model::WorkflowRunHistoryItem make_workflow_run_history_item(const model::WorkflowRunResult& result);

// Drops items whose runId is blank (Unicode white space), sorts by startedAtMs, largest
// first, keeping file order among equal times, and keeps the first 50.
void put_in_history_order(std::vector<model::WorkflowRunHistoryItem>& items);

// The list after committing `result`: every item with its runId removed, the new item at
// the front, cut to 50. Committing a run twice therefore leaves one item for it.
std::vector<model::WorkflowRunHistoryItem> history_with_run(
    std::vector<model::WorkflowRunHistoryItem> items, const model::WorkflowRunResult& result);

}  // namespace kestrum::records
