// JSON forms of the batch records: run items, the automatic-measurement summary, the session
// and its ledger, and the output-only records derived from a session (recent-batch summary,
// "batch_summary.json", workspace snapshot). Batch files are read through a buffered file
// reader; every member is always written. The start request embeds a recipe document and is
// described with the recipe records.
//
// Usage:
//   json::FileInput in(fd);
//   auto ledger = records::from_json_reader<model::BatchLedger>(in);
//   auto text = records::batch_file_text(session, records::kActiveBatchCommitKind);
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "model/batch.hpp"
#include "model/command_error.hpp"
#include "records/describe.hpp"
#include "records/workflow.hpp"

namespace kestrum::records {

// Maps the batch records to their JSON keys and names the files, export list and commit kinds that
// go with them. A session holds run items and the statistics computed from them; a ledger holds
// that session next to the full run results. The summary records are filled from a session by the
// two make functions, then turned into text through batch_file_text, whose kind argument also
// shapes the error code. Read records have passed a check of shape alone, so the rules between
// fields are left to the functions in batch_checks.
template <>
struct Describe<model::BatchRunItem> {
  using R = model::BatchRunItem;
  static constexpr std::string_view name = "BatchRunItem";
  // operationId is defaulted, and append_workflow_run_to_session ignores an empty one when it
  // looks for duplicates. firstMeasurementValue is none-able because make_batch_run_item leaves it
  // unset when there is no value or the value is not finite; the unit, status and quality beside
  // it are plain texts that may be empty.
  static constexpr auto members = MemberList{
      defaulted("operationId", &R::operation_id),
      required("runId", &R::run_id),
      required("startedAtMs", &R::started_at_ms),
      required("workflowStatus", &R::workflow_status),
      required("recipeName", &R::recipe_name),
      required("recipeMode", &R::recipe_mode),
      required("inspectionResult", &R::inspection_result),
      required("roiCount", &R::roi_count),
      required("ngCount", &R::ng_count),
      required("autoMeasurementToolCount", &R::auto_measurement_tool_count),
      required("autoMeasurementMeasuredCount", &R::auto_measurement_measured_count),
      required("autoMeasurementOkCount", &R::auto_measurement_ok_count),
      required("autoMeasurementNgCount", &R::auto_measurement_ng_count),
      required("autoMeasurementWarningCount", &R::auto_measurement_warning_count),
      required("autoMeasurementErrorCount", &R::auto_measurement_error_count),
      required("firstToolName", &R::first_tool_name),
      none_able("firstMeasurementValue", &R::first_measurement_value),
      required("firstMeasurementUnit", &R::first_measurement_unit),
      required("firstMeasurementStatus", &R::first_measurement_status),
      required("firstMeasurementQuality", &R::first_measurement_quality),
      required("outputFolder", &R::output_folder),
      required("resultJsonPath", &R::result_json_path),
      required("message", &R::message)};
};

// Aggregates over a whole batch. batch_auto_measurement_summary recomputes them from the run
// items, so a value edited in a file lasts only until the next run is appended.
template <>
struct Describe<model::BatchAutoMeasurementSummary> {
  using R = model::BatchAutoMeasurementSummary;
  static constexpr std::string_view name = "BatchAutoMeasurementSummary";
  // The rates are none when no tool was judged OK or NG, and the three value statistics are none
  // when no usable value exists or the units disagree. In the latter case unit holds "Mixed",
  // which is why a reader must not take a non-empty unit as proof that an average is present.
  static constexpr auto members = MemberList{
      required("runCount", &R::run_count),
      required("measuredCount", &R::measured_count),
      required("okCount", &R::ok_count),
      required("ngCount", &R::ng_count),
      required("warningCount", &R::warning_count),
      required("errorCount", &R::error_count),
      none_able("okRate", &R::ok_rate),
      none_able("ngRate", &R::ng_rate),
      none_able("averageValue", &R::average_value),
      none_able("minimumValue", &R::minimum_value),
      none_able("maximumValue", &R::maximum_value),
      required("unit", &R::unit),
      required("goodQualityCount", &R::good_quality_count),
      required("fairQualityCount", &R::fair_quality_count),
      required("poorQualityCount", &R::poor_quality_count),
      required("invalidQualityCount", &R::invalid_quality_count)};
};

// The stored counters, passRate and autoMeasurementSummary are all derived from runItems by
// update_batch_statistics. Code that changes runItems must call it before the session is written,
// or the file contradicts itself.
template <>
struct Describe<model::BatchSessionInfo> {
  using R = model::BatchSessionInfo;
  static constexpr std::string_view name = "BatchSessionInfo";
  // recipeId, recipeRevision and configurationFingerprint are defaulted, so a batch without recipe
  // binding can still be read, listed and ended. append_workflow_run_to_session then refuses new
  // runs when the id or the fingerprint is empty. Making these members required would turn such a
  // batch into a read failure instead.
  static constexpr auto members = MemberList{
      required("schemaVersion", &R::schema_version),
      required("batchId", &R::batch_id),
      defaulted("recipeId", &R::recipe_id),
      defaulted("recipeRevision", &R::recipe_revision),
      required("recipeName", &R::recipe_name),
      required("recipeMode", &R::recipe_mode),
      defaulted("configurationFingerprint", &R::configuration_fingerprint),
      required("startedAtMs", &R::started_at_ms),
      none_able("finishedAtMs", &R::finished_at_ms),
      required("status", &R::status),
      required("outputFolder", &R::output_folder),
      required("exports", &R::exports),
      required("totalCount", &R::total_count),
      required("passCount", &R::pass_count),
      required("failCount", &R::fail_count),
      required("warningCount", &R::warning_count),
      required("errorCount", &R::error_count),
      required("passRate", &R::pass_rate),
      required("autoMeasurementSummary", &R::auto_measurement_summary),
      required("runItems", &R::run_items)};
};

// The ledger pairs the compact run items inside its session with the full results in runs.
// check_batch_ledger compares the two lists position by position, so they must be extended
// together and kept in the same order.
template <>
struct Describe<model::BatchLedger> {
  using R = model::BatchLedger;
  static constexpr std::string_view name = "BatchLedger";
  // There are separate version numbers at each level: this one must equal the ledger version
  // exactly, the session has its own which may be older than the current one, and each run carries
  // a third.
  static constexpr auto members =
      MemberList{required("schemaVersion", &R::schema_version),
                 required("session", &R::session), required("runs", &R::runs)};
};

template <>
struct Describe<model::BatchSessionSummary> {
  using R = model::BatchSessionSummary;
  static constexpr std::string_view name = "BatchSessionSummary";
  // recipeId and recipeRevision are required here although the session has them defaulted.
  // make_batch_session_summary copies them as they are, so a batch without recipe binding shows an
  // empty recipeId rather than a missing key.
  static constexpr auto members = MemberList{
      required("batchId", &R::batch_id),
      required("recipeId", &R::recipe_id),
      required("recipeRevision", &R::recipe_revision),
      required("recipeName", &R::recipe_name),
      required("recipeMode", &R::recipe_mode),
      required("startedAtMs", &R::started_at_ms),
      none_able("finishedAtMs", &R::finished_at_ms),
      required("status", &R::status),
      required("outputFolder", &R::output_folder),
      required("totalCount", &R::total_count),
      required("passCount", &R::pass_count),
      required("failCount", &R::fail_count),
      required("warningCount", &R::warning_count),
      required("errorCount", &R::error_count),
      required("passRate", &R::pass_rate)};
};

// This record has its own schemaVersion key, but the number in it is the session's, copied by
// make_batch_summary_document. A change of the session version therefore shows up in this file
// too.
template <>
struct Describe<model::BatchSummaryDocument> {
  using R = model::BatchSummaryDocument;
  static constexpr std::string_view name = "BatchSummaryDocument";
  // The measurement block is keyed "autoMeasurement" here and "autoMeasurementSummary" in the
  // session, so the two JSON forms are not interchangeable even where their other keys agree.
  static constexpr auto members = MemberList{
      required("schemaVersion", &R::schema_version),
      required("batchId", &R::batch_id),
      required("recipeName", &R::recipe_name),
      required("recipeMode", &R::recipe_mode),
      required("startedAtMs", &R::started_at_ms),
      none_able("finishedAtMs", &R::finished_at_ms),
      required("status", &R::status),
      required("outputFolder", &R::output_folder),
      required("totalCount", &R::total_count),
      required("passCount", &R::pass_count),
      required("failCount", &R::fail_count),
      required("warningCount", &R::warning_count),
      required("errorCount", &R::error_count),
      required("passRate", &R::pass_rate),
      required("autoMeasurement", &R::auto_measurement)};
};

// Both batch slots may be none, while the recent list is required and is simply empty when there
// is nothing to list.
template <>
struct Describe<model::BatchWorkspaceSnapshot> {
  using R = model::BatchWorkspaceSnapshot;
  static constexpr std::string_view name = "BatchWorkspaceSnapshot";
  static constexpr auto members = MemberList{none_able("activeBatch", &R::active_batch),
                                             none_able("lastBatch", &R::last_batch),
                                             required("recentBatches", &R::recent_batches)};
};

// Compiled once, in records/instantiate/batch.cpp.
extern template struct RecordForms<model::BatchRunItem>;
// Each of these lines relies on one explicit instantiation elsewhere. Adding a record means adding
// its Describe, its extern line and its instantiation together; with the last one left out, the
// program compiles but does not link.
extern template struct RecordForms<model::BatchAutoMeasurementSummary>;
extern template struct RecordForms<model::BatchSessionInfo>;
extern template struct RecordForms<model::BatchLedger>;
extern template struct RecordForms<model::BatchSessionSummary>;
extern template struct RecordForms<model::BatchSummaryDocument>;
extern template struct RecordForms<model::BatchWorkspaceSnapshot>;

// ---- Files of the Batches root -------------------------------------------------------------

inline constexpr std::string_view kBatchesFolderName = "Batches";
// This name and the lock file's are absent from kBatchExports, so a session does not list them
// among its exports.
inline constexpr std::string_view kActiveBatchFileName = "active_batch.json";
inline constexpr std::string_view kBatchInitializingLockFileName = "batch_initializing.lock";
inline constexpr std::string_view kBatchSessionFileName = "batch_session.json";
// The ledger is not in the export list either; a session's exports name the session file, the
// summary in two formats and the two detail tables.
inline constexpr std::string_view kBatchLedgerFileName = "batch_ledger.json";
inline constexpr std::string_view kBatchSummaryFileName = "batch_summary.json";
inline constexpr std::string_view kBatchSummaryCsvFileName = "batch_summary.csv";
inline constexpr std::string_view kBatchRunsCsvFileName = "batch_runs.csv";
inline constexpr std::string_view kBatchToolResultsCsvFileName = "batch_tool_results.csv";

// The export names every session written now holds, in this order.
inline constexpr std::array<std::string_view, 5> kBatchExports = {
    kBatchSessionFileName, kBatchSummaryFileName, kBatchSummaryCsvFileName,
    kBatchRunsCsvFileName, kBatchToolResultsCsvFileName};

// These kinds end up in error codes through batch_output_json_failed, for example
// "active_batch_json_failed". Renaming one changes a code that callers may compare against.
inline constexpr std::string_view kActiveBatchCommitKind = "active_batch";
inline constexpr std::string_view kBatchSessionCommitKind = "batch_session";
inline constexpr std::string_view kBatchLedgerCommitKind = "batch_ledger";
inline constexpr std::string_view kBatchSummaryCommitKind = "batch_summary";

inline constexpr std::size_t kRecentBatchLimit = 20;
// new_batch_session uses this text when the recipe's draft name is blank after trimming, so
// recipe_name in a new session is not empty.
inline constexpr std::string_view kUnsavedRecipeName = "Unsaved Recipe";

// The pretty file text of a batch file: the record, then one line feed. A record that cannot
// be written gives the kind followed by "_json_failed", "Unable to serialize <kind>: ..."
// (not recoverable).
model::CommandError batch_output_json_failed(std::string_view kind, std::string_view cause);

// The same kind should be passed here as for the commit of the file, so that a serialization
// failure can be told apart by its code.
template <class T>
std::expected<std::string, model::CommandError> batch_file_text(const T& record,
                                                                std::string_view kind) {
  // The lambda holds kind by reference and adds it to the cause, which is the single piece of
  // information the serializer supplies. On success the lambda plays no part and the text is
  // returned as it is.
  return pretty_file_text(record, [&](std::string_view cause) {
    return batch_output_json_failed(kind, cause);
  });
}

// The records derived from a session, member by member.
model::BatchSessionSummary make_batch_session_summary(const model::BatchSessionInfo& session);
model::BatchSummaryDocument make_batch_summary_document(const model::BatchSessionInfo& session);

}  // namespace kestrum::records
