// The batch files' serialization failure and the records derived from a session (the
// recent-batch summary and "batch_summary.json"), copied member by member.
#include "records/batch.hpp"

namespace kestrum::records {

// Builds the error for a batch file that could not be serialized and copies selected fields of a
// session into two smaller output records. Both copies take the counters and rates as they stand,
// so update_batch_statistics must have run on the session beforehand.
model::CommandError batch_output_json_failed(std::string_view kind, std::string_view cause) {
  // For the kind "batch_ledger" the code becomes "batch_ledger_json_failed". The views are turned
  // into std::string first because the concatenation needs an owning string.
  return model::CommandError::make_unrecoverable(
      std::string(kind) + "_json_failed",
      "Unable to serialize " + std::string(kind) + ": " + std::string(cause));
}

model::BatchSessionSummary make_batch_session_summary(const model::BatchSessionInfo& s) {
  // A field added to the summary must also be added here, since a designated initializer leaves an
  // unnamed member at its default without an error.
  return model::BatchSessionSummary{
      .batch_id = s.batch_id,
      .recipe_id = s.recipe_id,
      .recipe_revision = s.recipe_revision,
      .recipe_name = s.recipe_name,
      .recipe_mode = s.recipe_mode,
      .started_at_ms = s.started_at_ms,
      .finished_at_ms = s.finished_at_ms,
      .status = s.status,
      .output_folder = s.output_folder,
      .total_count = s.total_count,
      .pass_count = s.pass_count,
      .fail_count = s.fail_count,
      .warning_count = s.warning_count,
      .error_count = s.error_count,
      .pass_rate = s.pass_rate};
}

model::BatchSummaryDocument make_batch_summary_document(const model::BatchSessionInfo& s) {
  // Recipe id and revision are not carried over, and the session's auto_measurement_summary lands
  // in a member with a shorter name.
  return model::BatchSummaryDocument{
      .schema_version = s.schema_version,
      .batch_id = s.batch_id,
      .recipe_name = s.recipe_name,
      .recipe_mode = s.recipe_mode,
      .started_at_ms = s.started_at_ms,
      .finished_at_ms = s.finished_at_ms,
      .status = s.status,
      .output_folder = s.output_folder,
      .total_count = s.total_count,
      .pass_count = s.pass_count,
      .fail_count = s.fail_count,
      .warning_count = s.warning_count,
      .error_count = s.error_count,
      .pass_rate = s.pass_rate,
      .auto_measurement = s.auto_measurement_summary};
}

}  // namespace kestrum::records
