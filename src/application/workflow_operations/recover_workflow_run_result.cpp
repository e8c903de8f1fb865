// The answer to a request whose operation already ran: its saved result, once the Batch and
// the intent agree with it. A result of another recipe revision, configuration or Batch is
// refused rather than handed back, and no second run starts for the identifier.
#include "application/workflow_operations/commit_journal.hpp"

#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_history.hpp"
#include "records/recipe_fingerprint.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::application {

std::expected<std::optional<model::WorkflowRunResult>, CommandError> recover_workflow_run_result(
    const WorkflowRuns& runs, std::string_view operation_id, const model::RecipeDocument& recipe,
    const std::optional<std::string>& active_batch_id, WorkflowBatchLink& batch) {
  using Result = std::optional<model::WorkflowRunResult>;
  auto saved = find_workflow_output_for_operation(runs, operation_id);
  if (!saved) return std::unexpected(std::move(saved.error()));
  if (!*saved) return Result{};
  auto fingerprint = records::fingerprint_recipe(recipe.draft);
  if (!fingerprint) return std::unexpected(std::move(fingerprint.error()));
  const model::WorkflowRunResult& result = **saved;
  std::optional<std::string_view> active;
  if (active_batch_id) active = *active_batch_id;
  const records::WorkflowRecoveryExpectation expected{operation_id, recipe.recipe_id, recipe.revision, *fingerprint,
                                                      active};
  // A result newer than this application never gets here: reading it back refuses it.
  if (auto matches = records::check_recovered_workflow_result(result, expected); !matches) {
    return std::unexpected(matches.error());
  }
  if (result.active_batch_id) {
    if (auto recorded = batch.record_workflow_result_in_batch(result); !recorded) {
      return std::unexpected(recorded.error());
    }
  }
  if (auto marked = mark_workflow_operation_committed(runs, result); !marked) {
    return std::unexpected(marked.error());
  }
  return saved;
}

}  // namespace kestrum::application
