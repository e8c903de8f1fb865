// The durable intent of one workflow operation, "workflow_operations/<id>/operation.json"
// under the WorkflowRuns root: the identifier, its reading, writing, listing and removal, the
// admission of a run request, the phase changes and the checks other operations make against
// the set of intents. Every operation that takes an identifier requires the canonical text
// ("workflow_operation_id_invalid" otherwise) before it touches a file.
//
// Usage (the run command, under the workflow state lock):
//   auto id = application::canonical_workflow_operation_id(request.operation_id);
//   auto intent = application::admit_workflow_run_request(runs, *id, recipe, fingerprint, batch, now, folder);
//   application::advance_workflow_operation_phase(runs, *intent, Phase::Reserved, Phase::Started);
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "application/workflow_operations/workflow_runs.hpp"
#include "model/recipe.hpp"
#include "model/workflow.hpp"

namespace kestrum::application {

// Trims white space and reads any of the four UUID forms; the hyphenated lower-case text, or
// "workflow_operation_id_invalid", "The Workflow operation identifier must be a UUID.".
std::expected<std::string, CommandError> canonical_workflow_operation_id(std::string_view text);

// None when the operation has no "operation.json".
std::expected<std::optional<model::WorkflowOperationIntent>, CommandError> read_workflow_operation_intent(
    const WorkflowRuns& runs, std::string_view operation_id);
std::expected<void, CommandError> write_workflow_operation_intent(const WorkflowRuns& runs,
                                                                  const model::WorkflowOperationIntent& intent);
// A missing folder counts as removed.
std::expected<void, CommandError> remove_workflow_operation(const WorkflowRuns& runs, std::string_view operation_id);

// Every intent, oldest `startedAtMs` first, ties by identifier; a missing folder lists empty.
std::expected<std::vector<model::WorkflowOperationIntent>, CommandError> list_workflow_operations(
    const WorkflowRuns& runs);

using Intents = std::vector<model::WorkflowOperationIntent>;
// "started" or "commit-pending" intents of `recipe_id`, but not `excluded`.
Intents unresolved_operations_of_recipe(Intents intents, std::string_view recipe_id,
                                        std::optional<std::string_view> excluded);
// "started", "commit-pending" and "committed-awaiting-caller-ack" intents of any recipe.
Intents operations_blocking_batch_change(Intents intents);
// "committed-awaiting-caller-ack" intents of `recipe_id`.
Intents committed_operations_awaiting_acknowledgement(Intents intents, std::string_view recipe_id);

// "workflow_operation_outcome_ambiguous" for an operation that crossed the physical boundary
// without a committed result.
CommandError outcome_ambiguous_error(std::string_view operation_id);
// "workflow_operation_already_reconciled": the identifier of a reconciled run never runs again.
CommandError already_reconciled_error(std::string_view operation_id);

// The intent to run under: a new "reserved" one, or the stored "reserved" one of a retry.
std::expected<model::WorkflowOperationIntent, CommandError> admit_workflow_run_request(
    const WorkflowRuns& runs, std::string_view operation_id, const model::RecipeDocument& recipe,
    std::string_view configuration_fingerprint, const std::optional<std::string>& active_batch_id,
    std::uint64_t now_ms, const std::filesystem::path& planned_output_folder);

std::expected<void, CommandError> check_no_unresolved_run_for_recipe(const WorkflowRuns& runs,
                                                                     std::string_view recipe_id);
// Before a Batch starts or ends: no operation of any recipe may await reconciliation or
// acknowledgement ("workflow_operation_blocks_batch_transition").
std::expected<void, CommandError> check_workflow_operations_allow_batch_change(const WorkflowRuns& runs);

// Rewrites the stored intent, bound as `expected` and in phase `from`, in phase `to`.
std::expected<void, CommandError> advance_workflow_operation_phase(const WorkflowRuns& runs,
                                                                   const model::WorkflowOperationIntent& expected,
                                                                   model::WorkflowOperationPhase from,
                                                                   model::WorkflowOperationPhase to);
// "committed-awaiting-caller-ack" for the result's operation; builds the intent from the
// result when it is gone. Repeating it changes nothing.
std::expected<model::WorkflowOperationIntent, CommandError> mark_workflow_operation_committed(
    const WorkflowRuns& runs, const model::WorkflowRunResult& result);
// "reconciled" at `now_ms`; the identifier and the reconciliation time.
std::expected<std::pair<std::string, std::uint64_t>, CommandError> mark_workflow_operation_reconciled(
    const WorkflowRuns& runs, const model::WorkflowOperationIntent& expected, std::uint64_t now_ms);

// The seven members that bind an intent: identifier, recipe, revision, configuration, Batch,
// start and output folder.
bool same_binding(const model::WorkflowOperationIntent& a, const model::WorkflowOperationIntent& b);
// A "reserved" intent with the binding of a result (the intent a commit needs when none survived).
model::WorkflowOperationIntent intent_binding_of(const model::WorkflowRunResult& result);

}  // namespace kestrum::application
