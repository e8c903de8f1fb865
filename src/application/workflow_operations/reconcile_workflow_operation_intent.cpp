// Reconciling an operation: the operator declares the outcome of a started run unknown, so
// its recipe can run again. A run whose result was saved is never declared unknown, and a
// reconciled run is never committed later.
#include "application/workflow_operations/acknowledgement.hpp"

#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_history.hpp"

namespace kestrum::application {

// Picks one candidate intent, either the one the caller names or the sole unresolved one of the
// recipe, then tests it against the saved results on disk and its own phase. Only a started or
// commit-pending candidate reaches the single write at the end. Every refusal before that returns
// without marking anything reconciled.
std::expected<std::pair<std::string, std::uint64_t>, CommandError> reconcile_workflow_operation_intent(
    const WorkflowRuns& runs, std::string_view operation_id, std::string_view recipe_id,
    std::string_view configuration_fingerprint, std::uint64_t now_ms) {
  using Phase = model::WorkflowOperationPhase;
  auto named = read_workflow_operation_intent(runs, operation_id);
  if (!named) return std::unexpected(std::move(named.error()));
  model::WorkflowOperationIntent candidate;
  // A missing intent and a reserved one take the same fallback, so the operation reconciled may
  // not be the one named: if B is reserved while A of the same recipe is started, A is chosen and
  // its identifier returned.
  if (*named && (*named)->phase != Phase::Reserved) {
    if ((*named)->recipe_id != recipe_id || (*named)->configuration_fingerprint != configuration_fingerprint) {
      return std::unexpected(CommandError::make_recoverable(
          "workflow_operation_request_conflict", "Workflow operation '" + std::string(operation_id) +
                                                     "' belongs to a different Recipe identity or configuration."));
    }
    candidate = **named;
  } else {
    auto intents = list_workflow_operations(runs);
    if (!intents) return std::unexpected(std::move(intents.error()));
    auto unresolved = unresolved_operations_of_recipe(std::move(*intents), recipe_id, std::nullopt);
    if (unresolved.empty()) {
      return std::unexpected(CommandError::make_recoverable(
          "workflow_operation_reconciliation_not_found", "No unresolved Workflow operation matches the current configuration."));
    }
    // Past this check exactly one intent is left, which is what makes front() below valid and
    // unambiguous.
    if (unresolved.size() > 1) {
      return std::unexpected(CommandError::make_recoverable(
          "workflow_operation_reconciliation_conflict",
          "Multiple unresolved Workflow operations match the current configuration. No state was changed."));
    }
    candidate = std::move(unresolved.front());
  }
  // A reference into candidate, also used by the lambda below, so candidate must not be reassigned
  // or moved from after this.
  const std::string& id = candidate.operation_id;
  const auto already_committed = [&] {
    return CommandError::make_recoverable(
        "workflow_operation_already_committed",
        "Workflow operation '" + id + "' already has a committed result and cannot be marked as an unknown outcome.");
  };
  // Looked up before the phase is considered, because a result can be on disk while the intent
  // still says started.
  auto saved = find_workflow_output_for_operation(runs, id);
  if (!saved) return std::unexpected(std::move(saved.error()));
  if (*saved) return std::unexpected(already_committed());
  switch (candidate.phase) {
    case Phase::Reserved:
      return std::unexpected(CommandError::make_recoverable(
          "workflow_operation_not_started",
          "Workflow operation '" + id +
              "' never crossed the physical execution boundary and does not require outcome reconciliation."));
    case Phase::CommittedAwaitingCallerAck:
      return std::unexpected(already_committed());
    case Phase::Reconciled:
      // Repeating the request writes nothing and keeps the first time: reconciled at 1000 and
      // asked again at 5000, it answers 1000.
      return std::pair{id, candidate.reconciled_at_ms.value_or(now_ms)};
    case Phase::Started:
    case Phase::CommitPending:
      break;
  }
  return mark_workflow_operation_reconciled(runs, candidate, now_ms);
}

}  // namespace kestrum::application
