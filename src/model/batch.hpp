// The batch records: the flat summary of one run inside a batch, the batch's automatic-
// measurement statistics, the session and its authoritative ledger, and the records derived
// from a session for listing and the summary file. Plain values; the start request is in
// workflow_requests.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/enumerations.hpp"
#include "model/workflow.hpp"

namespace kestrum::model {

// Sessions written now carry 2; 0 and 1 are legacy sessions without a ledger.
inline constexpr std::uint32_t kBatchSessionSchemaVersion = 2;
// Numbered apart from the session: a ledger built now says 1 itself while the session inside it
// says 2.
inline constexpr std::uint32_t kBatchLedgerSchemaVersion = 1;

// Repeats figures of a run in flat form so that it can be listed without the nested result.
// Nothing links the copy to its source, so a later change to the run does not show here.
struct BatchRunItem {
  std::string operation_id;
  std::string run_id;
  std::uint64_t started_at_ms = 0;
  WorkflowRunStatus workflow_status = WorkflowRunStatus::NotStarted;
  std::string recipe_name;
  RecipeMode recipe_mode = RecipeMode::Draft;
  std::string inspection_result;  // plain text: "ok", "ng", "failed" or "-"
  std::uint32_t roi_count = 0;
  std::uint32_t ng_count = 0;
  // These six counts have the same names, after the prefix, as those of
  // AutoMeasurementBatchResult; a new counter there needs a new member here to be carried along.
  std::uint32_t auto_measurement_tool_count = 0;
  std::uint32_t auto_measurement_measured_count = 0;
  std::uint32_t auto_measurement_ok_count = 0;
  std::uint32_t auto_measurement_ng_count = 0;
  std::uint32_t auto_measurement_warning_count = 0;
  std::uint32_t auto_measurement_error_count = 0;
  std::string first_tool_name;
  // Only one measurement fits into the item, and it may be missing: empty is not the same as a
  // measured 0.0.
  std::optional<double> first_measurement_value;
  std::string first_measurement_unit;
  std::string first_measurement_status;   // plain text, any text reads
  std::string first_measurement_quality;  // plain text, any text reads
  std::string output_folder;
  std::string result_json_path;
  std::string message;
  friend bool operator==(const BatchRunItem&, const BatchRunItem&) = default;
};

struct BatchAutoMeasurementSummary {
  std::uint32_t run_count = 0;
  std::uint32_t measured_count = 0;
  std::uint32_t ok_count = 0;
  std::uint32_t ng_count = 0;
  std::uint32_t warning_count = 0;
  std::uint32_t error_count = 0;
  // Optional because a share of nothing has no value: 0 of 4 gives a rate of zero, while 0 of 0
  // gives none.
  std::optional<double> ok_rate;
  std::optional<double> ng_rate;
  std::optional<double> average_value;
  std::optional<double> minimum_value;
  std::optional<double> maximum_value;
  // One unit serves the average, minimum and maximum, so values in pixels and in millimeters
  // cannot be mixed in them.
  std::string unit;
  // One counter for each AutoMeasurementQualityLevel value; a new level would need its own
  // counter.
  std::uint32_t good_quality_count = 0;
  std::uint32_t fair_quality_count = 0;
  std::uint32_t poor_quality_count = 0;
  std::uint32_t invalid_quality_count = 0;
  friend bool operator==(const BatchAutoMeasurementSummary&, const BatchAutoMeasurementSummary&) = default;
};

struct BatchSessionInfo {
  // A new record already says 2, so a reader of a legacy session has to store 0 or 1 over it, or
  // the session would pass as current.
  std::uint32_t schema_version = kBatchSessionSchemaVersion;
  std::string batch_id;
  std::string recipe_id;
  std::uint64_t recipe_revision = 0;
  std::string recipe_name;
  RecipeMode recipe_mode = RecipeMode::Draft;
  std::string configuration_fingerprint;
  std::uint64_t started_at_ms = 0;
  // Starts empty beside the status Active. The two are set separately, so completing a session
  // means changing both.
  std::optional<std::uint64_t> finished_at_ms;
  BatchSessionStatus status = BatchSessionStatus::Active;
  std::string output_folder;
  std::vector<std::string> exports;
  // The counts and the rate are not recomputed from run_items; appending an item without updating
  // them leaves the session inconsistent.
  std::uint32_t total_count = 0;
  std::uint32_t pass_count = 0;
  std::uint32_t fail_count = 0;
  std::uint32_t warning_count = 0;
  std::uint32_t error_count = 0;
  // A plain double, unlike ok_rate: a new session reads 0.0 here, so look at total_count before
  // taking that for a real rate.
  double pass_rate = 0.0;
  BatchAutoMeasurementSummary auto_measurement_summary;
  std::vector<BatchRunItem> run_items;
  friend bool operator==(const BatchSessionInfo&, const BatchSessionInfo&) = default;
};

struct BatchLedger {
  std::uint32_t schema_version = kBatchLedgerSchemaVersion;
  BatchSessionInfo session;
  // Every insertion, removal or reordering has to be made in both lists, since runs[2] belongs to
  // session.run_items[2].
  std::vector<WorkflowRunResult> runs;  // paired by position with session.run_items
  friend bool operator==(const BatchLedger&, const BatchLedger&) = default;
};

// The session without its schema version, configuration fingerprint, exports, measurement
// statistics and run items, which keeps a list of many batches small.
struct BatchSessionSummary {
  std::string batch_id;
  std::string recipe_id;
  std::uint64_t recipe_revision = 0;
  std::string recipe_name;
  RecipeMode recipe_mode = RecipeMode::Draft;
  std::uint64_t started_at_ms = 0;
  std::optional<std::uint64_t> finished_at_ms;
  BatchSessionStatus status = BatchSessionStatus::Active;
  std::string output_folder;
  std::uint32_t total_count = 0;
  std::uint32_t pass_count = 0;
  std::uint32_t fail_count = 0;
  std::uint32_t warning_count = 0;
  std::uint32_t error_count = 0;
  double pass_rate = 0.0;
  friend bool operator==(const BatchSessionSummary&, const BatchSessionSummary&) = default;
};

// Keeps the measurement statistics but not the recipe id, the revision or the run items, so a full
// session cannot be rebuilt from it.
struct BatchSummaryDocument {
  // Shares the session's constant: raising that number changes both formats.
  std::uint32_t schema_version = kBatchSessionSchemaVersion;
  std::string batch_id;
  std::string recipe_name;
  RecipeMode recipe_mode = RecipeMode::Draft;
  std::uint64_t started_at_ms = 0;
  std::optional<std::uint64_t> finished_at_ms;
  BatchSessionStatus status = BatchSessionStatus::Active;
  std::string output_folder;
  std::uint32_t total_count = 0;
  std::uint32_t pass_count = 0;
  std::uint32_t fail_count = 0;
  std::uint32_t warning_count = 0;
  std::uint32_t error_count = 0;
  double pass_rate = 0.0;
  BatchAutoMeasurementSummary auto_measurement;
  friend bool operator==(const BatchSummaryDocument&, const BatchSummaryDocument&) = default;
};

struct BatchWorkspaceSnapshot {
  // Held by value, as is last_batch: editing the snapshot does not alter the session it was taken
  // from.
  std::optional<BatchSessionInfo> active_batch;
  std::optional<BatchSessionInfo> last_batch;
  // The vector itself enforces neither the limit nor the order; whoever fills it has to.
  std::vector<BatchSessionSummary> recent_batches;  // at most 20, newest first
  friend bool operator==(const BatchWorkspaceSnapshot&, const BatchWorkspaceSnapshot&) = default;
};

}  // namespace kestrum::model
