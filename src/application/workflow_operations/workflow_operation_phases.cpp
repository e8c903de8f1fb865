// The phase changes of an intent: forward only, and only from the phase and binding the
// caller last saw, so two writers (or a stale retry) never step an operation back or onto
// another run's binding. A reserved or reconciled intent is never marked committed.
#include "application/workflow_operations/operation_intents.hpp"

namespace kestrum::application {

// Compares what ties an intent to one run and leaves out the phase and the committed and
// reconciled times, which change during the operation's life. Two intents for the same run match
// even if one is reserved and the other started.
bool same_binding(const model::WorkflowOperationIntent& a, const model::WorkflowOperationIntent& b) {
  return a.operation_id == b.operation_id && a.recipe_id == b.recipe_id && a.recipe_revision == b.recipe_revision &&
         a.configuration_fingerprint == b.configuration_fingerprint && a.active_batch_id == b.active_batch_id &&
         a.started_at_ms == b.started_at_ms && a.output_folder == b.output_folder;
}

std::expected<void, CommandError> advance_workflow_operation_phase(const WorkflowRuns& runs,
                                                                   const model::WorkflowOperationIntent& expected,
                                                                   model::WorkflowOperationPhase from,
                                                                   model::WorkflowOperationPhase to) {
  // This is a read, a check and a write in separate steps, so the caller has to hold the workflow
  // lock across the call, as the run does.
  auto stored = read_workflow_operation_intent(runs, expected.operation_id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  const std::string& id = expected.operation_id;
  if (!*stored) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_intent_missing",
        "Workflow operation '" + id + "' lost its durable reservation. No physical run was started."));
  }
  // The phase is tested against `from`, not against `expected.phase`, so a caller may pass the
  // intent it got at admission through several changes.
  if (!same_binding(**stored, expected) || (*stored)->phase != from) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_intent_conflict",
        "Workflow operation '" + id + "' changed unexpectedly. No physical run was started."));
  }
  // Starts from the stored record, so the fields outside the phase are written back as they were
  // read.
  model::WorkflowOperationIntent next = **stored;
  next.phase = to;
  return write_workflow_operation_intent(runs, next);
}

// Rebuilds only the binding from a result. The phase and the committed and reconciled times keep
// their defaults, so the caller has to set them before storing the intent.
model::WorkflowOperationIntent intent_binding_of(const model::WorkflowRunResult& result) {
  model::WorkflowOperationIntent intent;
  intent.operation_id = result.operation_id;
  intent.recipe_id = result.recipe_id;
  intent.recipe_revision = result.recipe_revision;
  intent.configuration_fingerprint = result.configuration_fingerprint;
  intent.active_batch_id = result.active_batch_id;
  intent.started_at_ms = result.started_at_ms;
  intent.output_folder = result.output_folder;
  return intent;
}

std::expected<model::WorkflowOperationIntent, CommandError> mark_workflow_operation_committed(
    const WorkflowRuns& runs, const model::WorkflowRunResult& result) {
  using Phase = model::WorkflowOperationPhase;
  auto stored = read_workflow_operation_intent(runs, result.operation_id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  // A result without a finish time falls back to its start, so a committed intent always carries a
  // time.
  const std::uint64_t committed_at = result.finished_at_ms.value_or(result.started_at_ms);
  model::WorkflowOperationIntent intent = intent_binding_of(result);
  // With no stored intent the one built from the result is used, so a saved result still gets a
  // record awaiting acknowledgement. A stored one must match the result's binding.
  if (*stored) {
    const Phase phase = (*stored)->phase;
    // The already committed phase is accepted too, which lets an interrupted or repeated commit go
    // through here again.
    const bool may_commit =
        phase == Phase::Started || phase == Phase::CommitPending || phase == Phase::CommittedAwaitingCallerAck;
    if (!same_binding(**stored, intent) || !may_commit) {
      return std::unexpected(CommandError::make_recoverable(
          "workflow_operation_intent_conflict",
          "Committed Workflow operation '" + result.operation_id +
              "' conflicts with its durable caller-acknowledgement state."));
    }
    intent = **stored;
  }
  intent.phase = Phase::CommittedAwaitingCallerAck;
  intent.committed_at_ms = committed_at;
  intent.reconciled_at_ms = std::nullopt;
  // Written again even when it reads as marked: an earlier write whose folder sync failed may
  // not be on disk yet.
  if (auto written = write_workflow_operation_intent(runs, intent); !written) {
    return std::unexpected(written.error());
  }
  return intent;
}

std::expected<std::pair<std::string, std::uint64_t>, CommandError> mark_workflow_operation_reconciled(
    const WorkflowRuns& runs, const model::WorkflowOperationIntent& expected, std::uint64_t now_ms) {
  using Phase = model::WorkflowOperationPhase;
  auto stored = read_workflow_operation_intent(runs, expected.operation_id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  const std::string& id = expected.operation_id;
  if (!*stored) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_intent_missing", "Workflow operation '" + id + "' no longer has durable state."));
  }
  const model::WorkflowOperationIntent& current = **stored;
  // Full equality, times included, makes a repeated call harmless: an operation reconciled at 100
  // and asked for again at 250 answers 100 and writes nothing.
  if (current == expected && current.phase == Phase::Reconciled) {
    return std::pair{id, current.reconciled_at_ms.value_or(now_ms)};
  }
  const bool unresolved = current.phase == Phase::Started || current.phase == Phase::CommitPending;
  // The caller must have seen the current phase. If it saw started and the operation has since
  // moved to commit-pending, the decision rests on old state and is refused, although both phases
  // are unresolved.
  if (!same_binding(current, expected) || !unresolved || current.phase != expected.phase) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_intent_conflict",
        "Workflow operation '" + id + "' changed while it was being reconciled."));
  }
  model::WorkflowOperationIntent next = current;
  next.phase = Phase::Reconciled;
  next.reconciled_at_ms = now_ms;
  if (auto written = write_workflow_operation_intent(runs, next); !written) {
    return std::unexpected(written.error());
  }
  return std::pair{id, now_ms};
}

}  // namespace kestrum::application
