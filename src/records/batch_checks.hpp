// The rules a batch session and its ledger must satisfy when read or written, the batch
// identifier's sanitized form, a new session, and the appending of a committed run to a
// session. Pure functions over parsed records; reading and committing the files is the
// batch repository's.
//
// Usage:
//   if (auto ok = records::validate_batch_session(batches_root, session); !ok) return ...;
//   if (auto ok = records::check_batch_ledger(batches_root, ledger_path, ledger); !ok) ...
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "model/batch.hpp"
#include "model/command_error.hpp"
#include "model/recipe.hpp"
#include "model/workflow.hpp"

namespace kestrum::records {

// White space trimmed at both ends; every other character than ASCII letters, digits and
// "-" replaced by one "_"; "Batch" when nothing is left.
std::string sanitize_batch_id(std::string_view proposed);

// Schema at most 2 ("batch_schema_version_unsupported"); a non-empty, already sanitized
// batchId whose folder is `batches_root` joined with it ("batch_location_invalid").
std::expected<void, model::CommandError> validate_batch_session(
    std::string_view batches_root, const model::BatchSessionInfo& session);

// Strict (before writing): every run of schema exactly 3 and bound to the batch. Lenient
// (after reading): runs below 3 pass, runs of 3 must be bound, newer ones are refused.
std::expected<void, model::CommandError> check_batch_ledger_runs(const model::BatchLedger& ledger,
                                                                 bool strict);

// A ledger read from `path`: its session valid, its runs (lenient), schema 1 and its runs
// paired with the session's run items by runId ("batch_ledger_invalid" otherwise).
std::expected<void, model::CommandError> check_batch_ledger(std::string_view batches_root,
                                                            std::string_view path,
                                                            const model::BatchLedger& ledger);

// The ledger's session names the same batch and folder, byte for byte, as the session it
// was found through.
std::expected<void, model::CommandError> check_ledger_matches_session(
    std::string_view path, const model::BatchLedger& ledger, const model::BatchSessionInfo& session);

// A new active session bound to `recipe`, with the five export names and empty statistics.
model::BatchSessionInfo new_batch_session(const model::RecipeDocument& recipe,
                                          std::string_view configuration_fingerprint,
                                          std::string batch_id, std::string output_folder,
                                          std::uint64_t started_at_ms);

// Appends the run item of `result` to an active session and recomputes its statistics.
// Gives false when nothing was appended (a completed session, or the run is recorded
// already); refuses a result bound elsewhere, a session without recipe binding, and a run
// of another recipe, revision or configuration. On refusal the session is unchanged.
std::expected<bool, model::CommandError> append_workflow_run_to_session(
    model::BatchSessionInfo& session, const model::WorkflowRunResult& result);

}  // namespace kestrum::records
