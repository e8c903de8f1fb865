// Batch session and ledger rules with their codes and texts. A session whose identifier
// or folder would lead outside the Batches root is refused before any file is touched; a
// ledger whose runs and run items disagree is refused whole.
#include "records/batch_checks.hpp"

#include "base/sanitize_identifier.hpp"
#include "base/trim_white_space.hpp"
#include "records/batch.hpp"
#include "records/batch_statistics.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::records {

namespace {

// Decides whether a session, a ledger or a new run may be accepted, and reports a refusal as a
// recoverable error with a code and a text. A session is checked for version and location; a
// ledger adds its runs and their pairing with the run items; appending adds duplicate and recipe
// checks. The functions take parsed records and touch no files, so callers must run the checks
// before they act on a path or write a ledger. Within each function the first failing check
// decides the error.
model::CommandError recoverable(std::string code, std::string message) {
  return model::CommandError::make_recoverable(std::move(code), std::move(message));
}

// A run counts as bound when its binding is known, an active batch id is present and that id
// equals the batch's. The optional is tested before it is dereferenced, so a run without a batch
// is simply not bound.
bool bound_to(const model::WorkflowRunResult& run, std::string_view batch_id) {
  return run.batch_binding_known && run.active_batch_id && *run.active_batch_id == batch_id;
}

}  // namespace

std::string sanitize_batch_id(std::string_view proposed) {
  std::string out = base::sanitize_identifier(base::trim_white_space(proposed));
  // Blank input leaves nothing after trimming, and an empty identifier would make the batch folder
  // the root itself.
  if (out.empty()) out = "Batch";
  return out;
}

std::expected<void, model::CommandError> validate_batch_session(
    std::string_view batches_root, const model::BatchSessionInfo& session) {
  // Newer versions are refused because their meaning is unknown here; the current version and
  // older ones go on to the location check.
  if (session.schema_version > model::kBatchSessionSchemaVersion) {
    return std::unexpected(recoverable(
        "batch_schema_version_unsupported",
        "Batch schema version " + std::to_string(session.schema_version) +
            " is newer than supported version " +
            std::to_string(model::kBatchSessionSchemaVersion) + "."));
  }
  // The id must be its own sanitized form. "A B" sanitizes to "A_B", which differs, so it is
  // refused rather than silently repaired; an id containing a separator or dots fails in the same
  // way and cannot lead out of the root.
  bool located = !session.batch_id.empty() && sanitize_batch_id(session.batch_id) == session.batch_id;
  if (located) {
    // The folder is rebuilt from the root plus the id and compared as path components, not as raw
    // text. A folder deeper than the batch folder fails, and so does a sibling whose name merely
    // begins with the id.
    auto expected = path_components(batches_root);
    expected.push_back(session.batch_id);
    located = !expected.empty() && path_components(session.output_folder) == expected;
  }
  if (!located) {
    return std::unexpected(recoverable(
        "batch_location_invalid",
        "The recovered batch identifier or output folder is outside the managed Batch root."));
  }
  return {};
}

std::expected<void, model::CommandError> check_batch_ledger_runs(const model::BatchLedger& ledger,
                                                                 bool strict) {
  const std::string& id = ledger.session.batch_id;
  for (const auto& run : ledger.runs) {
    // With the current schema at 3, a run of schema 2 passes the lenient check and fails the
    // strict one, while a run of schema 4 fails both.
    bool schema_ok = strict ? run.schema_version == model::kWorkflowResultSchemaVersion
                            : run.schema_version <= model::kWorkflowResultSchemaVersion;
    if (!schema_ok) {
      return std::unexpected(recoverable(
          "batch_workflow_result_schema_unsupported",
          "Batch '" + id + "' contains Workflow result schema " + std::to_string(run.schema_version) +
              ", but this operation requires schema " +
              std::to_string(model::kWorkflowResultSchemaVersion) +
              ". The authoritative ledger was not rewritten."));
    }
    // Older runs skip the binding test, which lets ledgers with such runs still be read. In strict
    // mode an older run has been refused above, so each run that arrives here is tested.
    if (run.schema_version == model::kWorkflowResultSchemaVersion && !bound_to(run, id)) {
      return std::unexpected(recoverable(
          "batch_ledger_invalid",
          "Batch '" + id + "' contains a Workflow result with inconsistent Batch provenance."));
    }
  }
  return {};
}

std::expected<void, model::CommandError> check_batch_ledger(std::string_view batches_root,
                                                            std::string_view path,
                                                            const model::BatchLedger& ledger) {
  // The session goes first so that a bad id or folder is reported ahead of any problem in the
  // runs. The lenient mode is right here because the ledger has been read and is not about to be
  // written.
  if (auto ok = validate_batch_session(batches_root, ledger.session); !ok) return ok;
  if (auto ok = check_batch_ledger_runs(ledger, false); !ok) return ok;
  const auto& items = ledger.session.run_items;
  // The sizes are compared before the loop, and the loop does not start when they differ, which
  // keeps ledger.runs[i] in range.
  bool consistent = ledger.schema_version == model::kBatchLedgerSchemaVersion &&
                    items.size() == ledger.runs.size();
  // Pairing is by position: items with run ids a, b against runs b, a are inconsistent although
  // both hold the same ids.
  for (std::size_t i = 0; consistent && i < items.size(); ++i) {
    consistent = items[i].run_id == ledger.runs[i].run_id;
  }
  if (!consistent) {
    return std::unexpected(recoverable(
        "batch_ledger_invalid", "Batch ledger '" + std::string(path) + "' is internally inconsistent."));
  }
  return {};
}

std::expected<void, model::CommandError> check_ledger_matches_session(
    std::string_view path, const model::BatchLedger& ledger, const model::BatchSessionInfo& session) {
  // This compares the stored texts, unlike validate_batch_session, which compares path components.
  // A folder written in a different spelling is therefore a mismatch here.
  if (ledger.session.batch_id != session.batch_id || ledger.session.output_folder != session.output_folder) {
    return std::unexpected(recoverable(
        "batch_ledger_invalid", "Batch ledger '" + std::string(path) + "' does not match its active marker."));
  }
  return {};
}

model::BatchSessionInfo new_batch_session(const model::RecipeDocument& recipe,
                                          std::string_view configuration_fingerprint,
                                          std::string batch_id, std::string output_folder,
                                          std::uint64_t started_at_ms) {
  // The end time, run items and statistics keep their defaults. The id and folder are taken as
  // given, so the caller must pass a sanitized id and a folder directly under the root for the
  // session to pass validate_batch_session later.
  model::BatchSessionInfo session;
  session.schema_version = model::kBatchSessionSchemaVersion;
  session.batch_id = std::move(batch_id);
  // The id and revision are frozen at the start of the batch. If the recipe is later saved as a
  // new revision, its runs no longer match this session and are refused on append.
  session.recipe_id = recipe.recipe_id;
  session.recipe_revision = recipe.revision;
  std::string_view name = base::trim_white_space(recipe.draft.name);
  session.recipe_name = name.empty() ? std::string(kUnsavedRecipeName) : std::string(name);
  session.recipe_mode = recipe.draft.mode;
  session.configuration_fingerprint = std::string(configuration_fingerprint);
  session.started_at_ms = started_at_ms;
  session.status = model::BatchSessionStatus::Active;
  session.output_folder = std::move(output_folder);
  session.exports.assign(kBatchExports.begin(), kBatchExports.end());
  return session;
}

// The checks run from harmless to severe and the session is not modified until all have passed.
// False means there was nothing to do, so a caller repeating an append after an interruption gets
// no error for a run already recorded.
std::expected<bool, model::CommandError> append_workflow_run_to_session(
    model::BatchSessionInfo& session, const model::WorkflowRunResult& result) {
  if (session.status == model::BatchSessionStatus::Completed) return false;
  if (!bound_to(result, session.batch_id)) {
    return std::unexpected(recoverable(
        "batch_workflow_binding_mismatch", "Workflow operation '" + result.operation_id +
                                               "' is not bound to active Batch '" + session.batch_id + "'."));
  }
  for (const auto& item : session.run_items) {
    // Either id marks a duplicate. Empty operation ids are left out of the comparison because
    // older items may lack one, and two unrelated runs would otherwise look the same.
    if (item.run_id == result.run_id ||
        (!result.operation_id.empty() && item.operation_id == result.operation_id)) {
      return false;
    }
  }
  // This comes after the duplicate search, so repeating a recorded run still gives false even in a
  // session without recipe binding.
  if (session.recipe_id.empty() || session.configuration_fingerprint.empty()) {
    return std::unexpected(recoverable("batch_recipe_binding_missing",
                                       "This recovered batch predates Recipe binding. End it and start a "
                                       "new batch before recording another run."));
  }
  // The fingerprint is compared as well as id and revision, since the configuration can differ
  // under the same revision. The message names id and revision alone, so the two sides may read
  // the same when just the fingerprint differs.
  if (result.recipe_id != session.recipe_id || result.recipe_revision != session.recipe_revision ||
      result.configuration_fingerprint != session.configuration_fingerprint) {
    return std::unexpected(recoverable(
        "batch_recipe_mismatch",
        "Workflow Recipe " + result.recipe_id + " revision " + std::to_string(result.recipe_revision) +
            " does not match active Batch Recipe " + session.recipe_id + " revision " +
            std::to_string(session.recipe_revision) + "."));
  }
  // The item must be added before the statistics are computed, because they are derived from the
  // complete list including this run.
  session.run_items.push_back(make_batch_run_item(result));
  update_batch_statistics(session);
  return true;
}

}  // namespace kestrum::records
