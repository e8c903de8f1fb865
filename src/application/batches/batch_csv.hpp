// The three CSV exports of a Batch, built from its ledger: "batch_summary.csv" (one line for
// the Batch), "batch_runs.csv" (one per run) and "batch_tool_results.csv" (one per automatic
// measurement tool result of every run). Line feeds end every line; a cell is quoted only for
// a line feed, carriage return, double quote or comma. Numbers do not depend on the locale.
// The texts carry no byte order mark; the file writer adds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/batch.hpp"
#include "model/command_error.hpp"

namespace kestrum::application {

std::string build_batch_summary_csv(const model::BatchSessionInfo& session);
// Runs and run items paired by position, as many lines as the shorter list has.
std::string build_batch_runs_csv(const model::BatchLedger& ledger);
// "batch_csv_json_failed" (not recoverable) when a JSON cell cannot be written.
std::expected<std::string, model::CommandError> build_batch_tool_results_csv(const model::BatchLedger& ledger);

// The same texts in pieces, for a writer that keeps each run's lines once made: the header
// line, then a run's line at its position (counted from 1), or all the tool lines of a run.
void append_batch_runs_csv_header(std::string& out);
void append_batch_runs_csv_line(std::string_view batch_id, std::size_t position, const model::BatchRunItem& item,
                                const model::WorkflowRunResult& run, std::string& out);
void append_batch_tool_results_csv_header(std::string& out);
std::expected<void, model::CommandError> append_batch_tool_results_csv_lines(const model::BatchSessionInfo& session,
                                                                             const model::WorkflowRunResult& run,
                                                                             std::string& out);

// One data line of "batch_tool_results.csv", appended to `out`.
std::expected<void, model::CommandError> build_batch_tool_result_row(
    const model::BatchSessionInfo& session, const model::WorkflowRunResult& run,
    const model::AutoMeasurementToolResult& tool, std::size_t tool_index, std::string_view inspection_text,
    std::uint32_t inspection_ng_count, std::string& out);

// The cells quoted and joined by ",", then a line feed, appended to `out`.
void build_batch_csv_line(std::span<const std::string_view> cells, std::string& out);

// One line appended to `out` cell by cell, so that number cells need no text of their own.
// Numbers have six decimals, then trailing zeros and a trailing point dropped; they are empty
// when absent or not finite ("-0" keeps its sign).
class BatchCsvLine {
 public:
  explicit BatchCsvLine(std::string& out) : out_(out) {}
  BatchCsvLine& text(std::string_view cell);
  BatchCsvLine& integer(std::uint64_t value);
  BatchCsvLine& number(std::optional<double> value);
  void end() { out_.push_back('\n'); }

 private:
  void separate();

  std::string& out_;
  bool first_ = true;
};

}  // namespace kestrum::application
