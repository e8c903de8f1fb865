// A committed run of the recipe that the front end never acknowledged (its reply was lost):
// handed back so that the front end takes it instead of running the recipe again. The Batch
// side recognizes a run it already holds, so the run is not counted twice.
#include "application/workflow_operations/acknowledgement.hpp"

#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_history.hpp"

namespace kestrum::application {

// Searches for a finished run to hand back before a new one starts. The stored intents are
// narrowed to the recipe's committed ones; a single match is traced to its saved result, compared
// with its intent and then with the request's Batch. An empty answer means only that no such
// operation exists, as every other obstacle is an error.
std::expected<std::optional<model::WorkflowRunResult>, CommandError> find_committed_unacknowledged_run(
    const WorkflowRuns& runs, std::string_view recipe_id, const std::optional<std::string>& active_batch_id,
    WorkflowBatchLink& batch) {
  using Result = std::optional<model::WorkflowRunResult>;
  auto intents = list_workflow_operations(runs);
  if (!intents) return std::unexpected(std::move(intents.error()));
  auto committed = committed_operations_awaiting_acknowledgement(std::move(*intents), recipe_id);
  if (committed.empty()) return Result{};
  if (committed.size() > 1) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_acknowledgement_ambiguous",
        "Multiple committed Workflow operations await acknowledgement for this Recipe. No new physical run was started."));
  }
  const model::WorkflowOperationIntent& intent = committed.front();
  const std::string& id = intent.operation_id;
  auto saved = find_workflow_output_for_operation(runs, id);
  if (!saved) return std::unexpected(std::move(saved.error()));
  if (!*saved) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_committed_result_missing",
        "Workflow operation '" + id + "' is marked committed but its result cannot be found. No new physical run was started."));
  }
  const model::WorkflowRunResult& result = **saved;
  // The identifier is left out of this comparison; recipe, revision, configuration, Batch and
  // folder must still agree.
  if (!result_matches_intent(result, intent, false)) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_result_mismatch", "Committed Workflow operation '" + id +
                                                  "' does not match its caller-acknowledgement state. No new physical "
                                                  "run was started."));
  }
  // Two empty ids would compare equal, so the first test keeps a run without a Batch from being
  // recorded in one.
  if (result.active_batch_id && result.active_batch_id == active_batch_id) {
    if (auto recorded = batch.record_workflow_result_in_batch(result); !recorded) {
      return std::unexpected(recorded.error());
    }
    // Handed back only once the Batch has accepted it; on an error the intent is untouched and the
    // next call tries again.
    return saved;
  }
  // A result for Batch "A" with a request for "B" or for none falls through to the conflict, as
  // does a result without a Batch when the request has one.
  if (!result.active_batch_id && !active_batch_id) return saved;
  return std::unexpected(CommandError::make_recoverable(
      "workflow_operation_batch_binding_conflict",
      "Workflow operation '" + id + "' is committed for Batch '" + batch_text(result.active_batch_id) +
          "' and must be acknowledged before changing to Batch '" + batch_text(active_batch_id) +
          "'. No new physical run was started."));
}

}  // namespace kestrum::application
