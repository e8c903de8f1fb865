// The texts of the active Batch's runs as its files hold them, each made once, when its run is
// recorded: the run's pretty text inside the ledger, its run item's inside the ledger and
// inside the session files, its "batch_runs.csv" line and its "batch_tool_results.csv" lines.
// A binding rewrites the whole ledger and its projections (the format keeps every result in
// one file), so its cost is the bytes it writes; serialising every earlier run again each time
// would make it grow with the square of the Batch.
//
// Usage (the workspace locked, the ledger just extended by one run):
//   write_batch_ledger(ports, ledger, kept);  // batch_files.hpp: catches up, then writes
#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/batch.hpp"
#include "model/command_error.hpp"

namespace kestrum::application {

// A file's bytes as parts written one after the other (a gathered write): views of kept texts
// and of the few texts made for this file alone, which it holds. Neither copied nor moved, so
// its views stay valid; it must not outlive the kept texts it views.
class BatchFileParts {
 public:
  BatchFileParts() = default;
  BatchFileParts(const BatchFileParts&) = delete;
  BatchFileParts& operator=(const BatchFileParts&) = delete;

  void add(std::string_view part) {
    parts_.push_back(part);
    size_ += part.size();
  }
  // Holds the text for the parts' lifetime and answers it, to be viewed piece by piece.
  const std::string& hold(std::string text) { return held_.emplace_back(std::move(text)); }
  void add_held(std::string text) { add(hold(std::move(text))); }

  std::span<const std::string_view> parts() const { return parts_; }
  std::size_t size() const { return size_; }
  std::string joined() const;

 private:
  std::deque<std::string> held_;  // a deque never moves what it holds
  std::vector<std::string_view> parts_;
  std::size_t size_ = 0;
};

class KeptBatchTexts {
 public:
  // Makes the texts of the ledger's runs that are not kept yet. Texts of another Batch, or that
  // no longer pair with the ledger's runs by position and run id, are dropped first. A ledger
  // whose runs and run items are not equally many keeps nothing (covers() is then false).
  // Fails when a run or its item cannot be written as pretty JSON ("batch_ledger_json_failed").
  std::expected<void, model::CommandError> catch_up(const model::BatchLedger& ledger);
  // Forgets the texts of runs beyond the ledger's (an append that was undone).
  void trim_to(const model::BatchLedger& ledger);
  void clear();

  // True when a text is kept for every run of the ledger, in its order, and nothing more.
  bool covers(const model::BatchLedger& ledger) const;
  // catch_up, then whether the texts cover the ledger; the failure of catch_up is passed on.
  std::expected<bool, model::CommandError> ready_for(const model::BatchLedger& ledger);

  // Whole file bytes (with the final line feed; the CSV exports with their byte order mark),
  // equal byte for byte to the record writers' and the CSV builders', as parts viewing the
  // kept texts. The ledger's (or session's) lists are set aside while its other members are
  // written. Each fills an empty `out`.
  std::expected<void, model::CommandError> ledger_parts(model::BatchLedger& ledger, BatchFileParts& out) const;
  std::expected<void, model::CommandError> session_parts(model::BatchSessionInfo& session, std::string_view kind,
                                                         BatchFileParts& out) const;
  void runs_csv_parts(BatchFileParts& out) const;
  std::expected<void, model::CommandError> tool_results_csv_parts(BatchFileParts& out) const;

 private:
  struct Run {
    std::string run_id;
    // As elements of a list, each after its separator: ",", a line break and its indentation
    // (the first element of a list is written without the ",").
    std::string in_ledger;             // the run, in the ledger's "runs"
    std::string item_in_ledger;        // its run item, in the ledger session's "runItems"
    std::string item_in_session;       // the same, in "batch_session.json" and the marker
    std::string runs_csv_line;
    std::string tool_results_csv_lines;
    std::optional<model::CommandError> tool_results_error;
  };

  std::string batch_id_;
  std::vector<Run> runs_;
};

}  // namespace kestrum::application
