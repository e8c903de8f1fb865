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
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/batch.hpp"
#include "model/command_error.hpp"

namespace kestrum::application {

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

  // Whole file texts (with the final line feed), equal byte for byte to the record writers'.
  // The ledger's (or session's) lists are set aside while its other members are written.
  std::expected<std::string, model::CommandError> ledger_text(model::BatchLedger& ledger) const;
  std::expected<std::string, model::CommandError> session_text(model::BatchSessionInfo& session,
                                                               std::string_view kind) const;
  std::string runs_csv() const;
  std::expected<std::string, model::CommandError> tool_results_csv() const;

 private:
  struct Run {
    std::string run_id;
    std::string in_ledger;             // the run, as an element of the ledger's "runs"
    std::string item_in_ledger;        // its run item, as an element of the ledger session's "runItems"
    std::string item_in_session;       // the same, in "batch_session.json" and the marker
    std::string runs_csv_line;
    std::string tool_results_csv_lines;
    std::optional<model::CommandError> tool_results_error;
  };

  std::string batch_id_;
  std::vector<Run> runs_;
};

}  // namespace kestrum::application
