// The outcome codes: which codes mean a commit still open, and the exact texts of the builders.
#include <gtest/gtest.h>

#include "platform/durable_errors.hpp"

namespace kestrum::platform {
namespace {

// Pins two things that callers can depend on as exact text: which outcome codes count as a commit
// still open, and what the error builders write. The table shows that the ending of the code
// decides: "_commit_uncertain" alone counts, while the same word without its leading underscore,
// or with "_x" after it, does not. The builders put the kind in front of a fixed ending, so
// "batch_runs_csv" becomes "batch_runs_csv_replace_failed".
TEST(UnresolvedCommitCode, TellsOpenOutcomesFromPlainFailures) {
  const struct {
    const char* code;
    bool unresolved;
  } rows[] = {
      {"batch_ledger_commit_uncertain", true},
      {"workflow_result_commit_recovery_pending", true},
      {"_commit_uncertain", true},
      {"_commit_recovery_pending", true},
      {"batch_ledger_replace_failed", false},
      {"batch_ledger_commit_uncertain_x", false},
      {"commit_uncertain", false},
      {"", false},
  };
  // The code is streamed into the failure message because the rows carry no name of their own.
  for (const auto& row : rows) EXPECT_EQ(is_unresolved_commit_code(row.code), row.unresolved) << row.code;
}

TEST(DurableErrors, BuildTheExactTexts) {
  EXPECT_EQ(io_step_error("batch_runs_csv", "create temporary file", "/d/f", IoError{28, "No space left on device"}),
            (CommandError{"batch_runs_csv_replace_failed",
                          "Unable to create temporary file '/d/f': No space left on device", true}));
  EXPECT_EQ(durable_commit_outcome_error("workflow_history", "/d/h.json", "Reason."),
            (CommandError{"workflow_history_commit_uncertain",
                          "The durable commit outcome for '/d/h.json' is uncertain. Reason. Rollback and retry are "
                          "blocked until recovery confirms one authoritative name.",
                          true}));
  EXPECT_EQ(io_error_from_errno(2).message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kestrum::platform
