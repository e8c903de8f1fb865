// Acknowledging an operation: the front end has taken its committed result, so the intent
// goes and the identifier and Batch changes are free again. Only a result that matches the
// intent releases it. A reconciled intent stays as it is: removed, its identifier would be
// admitted anew and could run a second time.
#include "application/workflow_operations/acknowledgement.hpp"

#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_history.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::application {

// Turns an acknowledgement into the removal of one stored intent. The request's identifier and
// recipe are first resolved to an operation id; the acknowledgement then reads that intent, looks
// up the saved result and removes the intent only when the two agree. Nothing is cached between
// the steps: each reads the stored state through `runs` again.
bool result_matches_intent(const model::WorkflowRunResult& result, const model::WorkflowOperationIntent& intent,
                           bool compare_operation_id) {
  // Two empty Batch ids compare equal, so a run without a Batch matches an intent without one. A
  // result of revision 4 fails against an intent of revision 5 even when all else agrees.
  return result.schema_version == model::kWorkflowResultSchemaVersion && result.batch_binding_known &&
         (!compare_operation_id || result.operation_id == intent.operation_id) &&
         result.recipe_id == intent.recipe_id && result.recipe_revision == intent.recipe_revision &&
         result.configuration_fingerprint == intent.configuration_fingerprint &&
         result.active_batch_id == intent.active_batch_id &&
         records::same_path(result.output_folder, intent.output_folder);
}

std::expected<std::string, CommandError> resolve_acknowledged_operation_id(const WorkflowRuns& runs,
                                                                           std::string_view operation_id,
                                                                           std::string_view recipe_id) {
  // Two layers: the outer value carries a read failure, the inner one tells whether an intent
  // exists.
  auto named = read_workflow_operation_intent(runs, operation_id);
  if (!named) return std::unexpected(std::move(named.error()));
  const std::string id(operation_id);
  if (*named) {
    // The phase is not looked at here; the acknowledgement itself judges it.
    if ((*named)->recipe_id == recipe_id) return id;
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_acknowledgement_identity_mismatch",
        "Workflow operation '" + id + "' belongs to a different Recipe identity. Its acknowledgement state was preserved."));
  }
  auto intents = list_workflow_operations(runs);
  if (!intents) return std::unexpected(std::move(intents.error()));
  auto committed = committed_operations_awaiting_acknowledgement(std::move(*intents), recipe_id);
  // If the request names A, which has no intent, and the recipe's only committed operation is B,
  // the answer is B. With B and C both committed, picking one could release the wrong run, so
  // neither is taken.
  if (committed.size() == 1) return committed.front().operation_id;
  if (committed.size() > 1) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_acknowledgement_ambiguous",
        "Multiple committed Workflow operations match this Recipe. Their acknowledgement state was preserved."));
  }
  // With no candidate the given id goes back as it came, so repeating an acknowledgement finds no
  // intent and can still succeed.
  return id;
}

std::expected<void, CommandError> acknowledge_workflow_operation_intent(const WorkflowRuns& runs,
                                                                        std::string_view operation_id) {
  using Phase = model::WorkflowOperationPhase;
  auto stored = read_workflow_operation_intent(runs, operation_id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  // Nothing to acknowledge: the removal of an earlier acknowledgement is made durable.
  if (!*stored) return remove_workflow_operation(runs, operation_id);
  const model::WorkflowOperationIntent& intent = **stored;
  const std::string id(operation_id);
  switch (intent.phase) {
    case Phase::Reserved:
      return std::unexpected(CommandError::make_recoverable(
          "workflow_operation_not_started", "Workflow operation '" + id + "' has not started and cannot be acknowledged."));
    case Phase::Started:
    case Phase::CommitPending:
      return std::unexpected(outcome_ambiguous_error(id));
    case Phase::Reconciled:
      return {};
    // The one phase that goes on to the checks below.
    case Phase::CommittedAwaitingCallerAck:
      break;
  }
  auto saved = find_workflow_output_for_operation(runs, id);
  if (!saved) return std::unexpected(std::move(saved.error()));
  if (!*saved) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_committed_result_missing",
        "Workflow operation '" + id +
            "' is marked committed but its result cannot be found. Its acknowledgement state was preserved."));
  }
  // Here the identifier must agree too, unlike in the search for an unacknowledged run.
  if (!result_matches_intent(**saved, intent, true)) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_result_mismatch",
        "Committed Workflow operation '" + id + "' does not match its acknowledgement state. The state was preserved."));
  }
  // Removal comes last, so each refusal above leaves the intent in place and the request can be
  // repeated.
  return remove_workflow_operation(runs, id);
}

}  // namespace kestrum::application
