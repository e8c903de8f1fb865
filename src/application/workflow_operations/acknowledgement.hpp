// How a workflow operation ends: the front end acknowledges a committed result (its intent is
// removed and the identifier released), or reconciles a run whose outcome is unknown (its
// intent becomes "reconciled" and stays as a tombstone, so the identifier never runs again).
// Both fall back to the single pending operation of the request's recipe when the named
// identifier has none, for a front end that lost the right identifier.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "application/workflow_operations/workflow_runs.hpp"
#include "model/workflow.hpp"

namespace kestrum::application {

std::expected<std::string, CommandError> resolve_acknowledged_operation_id(const WorkflowRuns& runs,
                                                                           std::string_view operation_id,
                                                                           std::string_view recipe_id);
std::expected<void, CommandError> acknowledge_workflow_operation_intent(const WorkflowRuns& runs,
                                                                        std::string_view operation_id);
// The identifier reconciled and its reconciliation time.
std::expected<std::pair<std::string, std::uint64_t>, CommandError> reconcile_workflow_operation_intent(
    const WorkflowRuns& runs, std::string_view operation_id, std::string_view recipe_id,
    std::string_view configuration_fingerprint, std::uint64_t now_ms);

// A committed result stands for its intent: schema 3 with a known Batch binding and the
// intent's recipe, revision, configuration, Batch and folder (and identifier, when asked).
bool result_matches_intent(const model::WorkflowRunResult& result, const model::WorkflowOperationIntent& intent,
                           bool compare_operation_id);

// The committed result of the recipe that the front end has not acknowledged yet, for the
// run command to hand back instead of running again; none when there is none.
std::expected<std::optional<model::WorkflowRunResult>, CommandError> find_committed_unacknowledged_run(
    const WorkflowRuns& runs, std::string_view recipe_id, const std::optional<std::string>& active_batch_id,
    WorkflowBatchLink& batch);

}  // namespace kestrum::application
