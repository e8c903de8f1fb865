// Admission of a run request: one identifier names one operation bound to one recipe
// revision, configuration, Batch and output folder. A retry of a reserved operation gets the
// stored intent back unchanged; every other phase refuses, so a lost reply never starts a
// second physical run. A recipe with an unresolved operation admits nothing new.
#include "application/workflow_operations/operation_intents.hpp"

#include "records/workflow.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::application {

// Decides whether a run request may go ahead. Without a stored intent, admission checks the
// recipe's other operations, builds a reserved intent, validates its paths and writes it; with
// one, it compares the request's binding first and the phase second. The check on other unresolved
// operations is shared with the guard that has no operation of its own, while the Batch guard uses
// a wider filter. All of them judge the intents stored under `runs`, read afresh on each call.
CommandError outcome_ambiguous_error(std::string_view operation_id) {
  return CommandError::make_recoverable(
      "workflow_operation_outcome_ambiguous",
      "Workflow operation '" + std::string(operation_id) +
          "' crossed the physical execution boundary without a committed result. Reconcile its physical outcome "
          "before starting another run.");
}

CommandError already_reconciled_error(std::string_view operation_id) {
  return CommandError::make_recoverable(
      "workflow_operation_already_reconciled",
      "Workflow operation '" + std::string(operation_id) +
          "' was explicitly reconciled. Create a new operation identifier before starting another physical run.");
}

namespace {

// The first other unresolved operation of the recipe, as its error.
std::expected<void, CommandError> check_no_other_unresolved(const WorkflowRuns& runs, std::string_view recipe_id,
                                                            std::optional<std::string_view> excluded) {
  auto intents = list_workflow_operations(runs);
  if (!intents) return std::unexpected(std::move(intents.error()));
  // `excluded` keeps a request from being blocked by its own intent. The listing is sorted by
  // start time, so the error names the earliest unresolved operation.
  auto unresolved = unresolved_operations_of_recipe(std::move(*intents), recipe_id, excluded);
  if (!unresolved.empty()) return std::unexpected(outcome_ambiguous_error(unresolved.front().operation_id));
  return {};
}

}  // namespace

std::expected<model::WorkflowOperationIntent, CommandError> admit_workflow_run_request(
    const WorkflowRuns& runs, std::string_view operation_id, const model::RecipeDocument& recipe,
    std::string_view configuration_fingerprint, const std::optional<std::string>& active_batch_id,
    std::uint64_t now_ms, const std::filesystem::path& planned_output_folder) {
  using Phase = model::WorkflowOperationPhase;
  auto stored = read_workflow_operation_intent(runs, operation_id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  const std::string id(operation_id);
  if (!*stored) {
    if (auto clear = check_no_other_unresolved(runs, recipe.recipe_id, operation_id); !clear) {
      return std::unexpected(clear.error());
    }
    model::WorkflowOperationIntent intent;
    intent.operation_id = id;
    intent.recipe_id = recipe.recipe_id;
    intent.recipe_revision = recipe.revision;
    intent.configuration_fingerprint = std::string(configuration_fingerprint);
    intent.active_batch_id = active_batch_id;
    // This is the time of admission, and listings sort by it.
    intent.started_at_ms = now_ms;
    intent.output_folder = planned_output_folder.string();
    intent.phase = Phase::Reserved;
    // The result path is built from the planned folder, so both are validated together before
    // anything is written.
    const std::string result_path = (planned_output_folder / records::kWorkflowRunResultFileName).string();
    if (auto valid = records::validate_workflow_output_path(runs.root.string(), id, intent.output_folder, result_path);
        !valid) {
      return std::unexpected(valid.error());
    }
    // The caller gets the reserved intent only after the write has succeeded; a run therefore has
    // a stored intent before it can start.
    if (auto written = write_workflow_operation_intent(runs, intent); !written) {
      return std::unexpected(written.error());
    }
    return intent;
  }
  const model::WorkflowOperationIntent& intent = **stored;
  // The output folder is not compared. If the first request planned folder "a" and a retry plans
  // "b", the retry gets the stored intent, which still names "a"; the caller must use the folder
  // of the returned intent, not its own plan.
  if (intent.recipe_id != recipe.recipe_id || intent.recipe_revision != recipe.revision ||
      intent.configuration_fingerprint != configuration_fingerprint || intent.active_batch_id != active_batch_id) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_request_conflict",
        "Workflow operation '" + id + "' is already bound to a different Recipe revision, configuration, or Batch."));
  }
  // Reached only when the binding agrees, so a request for another revision is told of the
  // conflict whatever the phase.
  switch (intent.phase) {
    case Phase::Reserved:
      // Another operation of the recipe may have started since this one was reserved, so a retry
      // repeats the check made at first admission.
      if (auto clear = check_no_other_unresolved(runs, recipe.recipe_id, operation_id); !clear) {
        return std::unexpected(clear.error());
      }
      return intent;
    case Phase::Started:
    case Phase::CommitPending:
      return std::unexpected(outcome_ambiguous_error(id));
    case Phase::CommittedAwaitingCallerAck:
      return std::unexpected(CommandError::make_recoverable(
          "workflow_operation_committed_awaiting_acknowledgement",
          "Workflow operation '" + id +
              "' is committed and is waiting for caller acknowledgement. Its committed result must be accepted "
              "before another physical run can start."));
    // Leaves the switch for the refusal below it, so no path through the switch can fall out into
    // an admission.
    case Phase::Reconciled:
      break;
  }
  return std::unexpected(already_reconciled_error(id));
}

std::expected<void, CommandError> check_no_unresolved_run_for_recipe(const WorkflowRuns& runs,
                                                                     std::string_view recipe_id) {
  // Nothing is excluded, so one started operation of the recipe is enough to refuse.
  return check_no_other_unresolved(runs, recipe_id, std::nullopt);
}

std::expected<void, CommandError> check_workflow_operations_allow_batch_change(const WorkflowRuns& runs) {
  auto intents = list_workflow_operations(runs);
  if (!intents) return std::unexpected(std::move(intents.error()));
  // Operations of every recipe count here. Reserved and reconciled ones do not block; a committed
  // one does until it is acknowledged.
  auto blocking = operations_blocking_batch_change(std::move(*intents));
  if (blocking.empty()) return {};
  return std::unexpected(CommandError::make_recoverable(
      "workflow_operation_blocks_batch_transition",
      "Workflow operation '" + blocking.front().operation_id +
          "' still requires outcome reconciliation or caller acknowledgement. The Batch context was left unchanged."));
}

}  // namespace kestrum::application
