// Starting and ending a Batch when a durable step fails: a start whose ledger is committed all
// the same succeeds, one whose outcome cannot be told blocks the workspace, any other failure
// removes its folder (or blocks when that fails too); an end keeps the Batch active until its
// completed ledger is committed and never loses a committed completion.
#include <gtest/gtest.h>

#include <cerrno>

#include "batch_fixture.hpp"

namespace kestrum::application::testing {
namespace {

using platform::FsOperation;

// Drives start_batch_session and end_active_batch over a real folder, with file-system failures
// injected at chosen calls, and compares three views of the outcome: the returned value, the
// BatchWorkspace in memory and the files on disk. The workspace comes from recover(), and faults
// are arranged after that call so that they strike the start or end under test. kId names the same
// folder in every round, so the loops over cases wipe root first; a folder left behind would turn
// the next start into an id conflict.
class BatchStartEnd : public BatchFixture {
 public:
  // For the default name the id passed in is "1760000000000_Line A_abcdef"; the start replaces the
  // space with an underscore, which gives kId. Another name means another folder, so kId fits only
  // the default.
  std::expected<model::BatchSessionInfo, CommandError> start(BatchWorkspace& w, std::string name = "Line A") {
    return start_batch_session(w, std::to_string(kStartedAtMs) + "_" + name + "_abcdef", batch_recipe(name),
                               kStartedAtMs);
  }
  static constexpr const char* kId = "1760000000000_Line_A_abcdef";
  fs::path marker() const { return root / "active_batch.json"; }
};

TEST_F(BatchStartEnd, AStartWritesTheLedgerItsProjectionsAndTheMarker) {
  BatchWorkspace w = recover();
  auto session = start(w);
  ASSERT_TRUE(session) << session.error().message;
  EXPECT_EQ(session->batch_id, kId);
  EXPECT_EQ(session->output_folder, folder_of(kId).string());
  EXPECT_EQ(session->configuration_fingerprint, recipe_fingerprint());
  EXPECT_EQ(platform::testing::list_names(folder_of(kId)),
            (std::vector<std::string>{"batch_ledger.json", "batch_runs.csv", "batch_session.json", "batch_summary.csv",
                                      "batch_summary.json", "batch_tool_results.csv"}));
  EXPECT_EQ(session_file(marker()), *session);
  EXPECT_EQ(ledger_on_disk(kId).session, *session);
  EXPECT_FALSE(exists(root / "batch_initializing.lock"));
  ASSERT_TRUE(w.active_batch);
  EXPECT_EQ(w.active_batch->session, *session);
  // Compares addresses, not contents: while a Batch is active, last_batch_of must point into
  // active_batch, not at a copy.
  EXPECT_EQ(last_batch_of(w), &w.active_batch->session);

  // "Line B" would get a folder of its own, so this refusal comes from the active Batch and not
  // from an id conflict.
  auto again = start(w, "Line B");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, std::string("Batch '") + kId + "' is already active. End it before starting another batch.");
}

TEST_F(BatchStartEnd, RefusalsBeforeTheClaimWriteNothing) {
  BatchWorkspace w = recover();
  fs::create_directories(folder_of(kId));
  auto conflict = start(w);
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error(), CommandError::make_recoverable(
                                  "batch_id_conflict", "Batch output '" + folder_of(kId).string() + "' already exists."));
  // fs::remove takes a directory only when it is empty and throws otherwise, so this line also
  // proves that the refused start put nothing inside.
  fs::remove(folder_of(kId));

  write_file(root / "batch_initializing.lock", "");
  // A flock belongs to the open file description, so this second open of the file conflicts with
  // the start's claim even within one process. The lock is what refuses the start, with an empty
  // file behind it.
  auto other_claim = posix.open(root / "batch_initializing.lock");
  ASSERT_TRUE(other_claim);
  ASSERT_TRUE(posix.flock(*other_claim));
  auto claimed = start(w);
  ASSERT_FALSE(claimed);
  EXPECT_EQ(claimed.error().code, "batch_initialization_in_progress");
  (void)posix.close(*other_claim);
  fs::remove(root / "batch_initializing.lock");

  // The marker names no Batch at all; its presence is enough for the refusal.
  write_file(marker(), "{}");
  auto owned = start(w);
  ASSERT_FALSE(owned);
  EXPECT_EQ(owned.error().message, "Another KESTRUM Studio repository acquired Batch ownership. Use the active Batch.");
  // What remains is the workspace's own folder lock and the marker written above: no Batch folder
  // and no claim file.
  EXPECT_EQ(platform::testing::list_names(root),
            (std::vector<std::string>{".kestrum-studio.batches.lock", "active_batch.json"}));
  EXPECT_FALSE(w.unresolved_error);
}

TEST_F(BatchStartEnd, ALedgerThatFailsOutrightLeavesNoFolderAndTheSameStartCanBeRepeated) {
  BatchWorkspace w = recover();
  faults.fail_at(FsOperation::create_exclusive, 1, ENOSPC, "batch_ledger.json");
  auto failed = start(w);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "batch_ledger_replace_failed");
  EXPECT_FALSE(exists(folder_of(kId)));
  EXPECT_FALSE(exists(marker()));
  EXPECT_FALSE(w.active_batch || w.unresolved_error);
  // The fault covered one call only. The repeated start uses the same id, so it would end in
  // batch_id_conflict if the failed one had left its folder.
  EXPECT_TRUE(start(w));
}

TEST_F(BatchStartEnd, AStartWhoseLedgerWasCommittedDespiteALaterFailureSucceeds) {
  struct Case {
    const char* name;
    std::function<void(platform::FaultInjectingFileSystem&)> arrange;
    // Whether active_batch.json exists afterwards. A committed ledger decides that the start
    // succeeded; the marker may be missing all the same.
    bool marker_left;
  };
  const Case cases[] = {
      {"the marker fails once", [](auto& f) { f.fail_at(FsOperation::create_exclusive, 1, EIO, "active_batch.json"); },
       true},
      {"the marker fails every time",
       [](auto& f) {
         // The start tries the marker twice. Failing call 1 alone is made good by call 2; failing
         // both leaves no marker, yet the Batch is active.
         f.fail_at(FsOperation::create_exclusive, 1, EIO, "active_batch.json");
         f.fail_at(FsOperation::create_exclusive, 2, EIO, "active_batch.json");
       },
       false},
      {"a projection fails", [](auto& f) { f.fail_at(FsOperation::create_exclusive, 1, EIO, "batch_runs.csv"); }, true},
      // The new ledger waits in its recovery backup; the check after the failure finishes it.
      {"the ledger's publication fails", [](auto& f) { f.fail_at(FsOperation::rename, 1, EIO, "batch_ledger.json.canonical"); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root);
    BatchWorkspace w = recover();
    c.arrange(faults);
    auto session = start(w);
    ASSERT_TRUE(session) << session.error().message;
    ASSERT_TRUE(w.active_batch);
    EXPECT_EQ(w.active_batch->session, *session);
    EXPECT_FALSE(w.unresolved_error);
    EXPECT_EQ(ledger_on_disk(kId).session, *session);
    EXPECT_EQ(exists(marker()), c.marker_left);
    EXPECT_FALSE(exists(root / "batch_initializing.lock"));
  }
}

TEST_F(BatchStartEnd, AStartWhoseOutcomeCannotBeToldBlocksTheWorkspaceAndKeepsItsFolder) {
  BatchWorkspace w = recover();
  // This rename fault alone is survivable, because the check afterwards completes the ledger from
  // its backup. Only together with the failed read below does the outcome stay unknown.
  faults.fail_at(FsOperation::rename, 1, EIO, "batch_ledger.json.canonical");
  faults.fail_at(FsOperation::read_file, 1, EIO, "batch_ledger.json.commit.bak");  // the check cannot finish it
  auto failed = start(w);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "batch_ledger_commit_recovery_pending");
  ASSERT_TRUE(w.unresolved_error);
  EXPECT_EQ(*w.unresolved_error, failed.error());
  // The folder must stay, since it may hold the only copy of a ledger that counts as committed.
  EXPECT_TRUE(exists(folder_of(kId)));
  EXPECT_FALSE(w.active_batch);
  EXPECT_EQ(start(w, "Line B").error(), failed.error());
  EXPECT_EQ(active_batch_id_for_workflow(w).error(), failed.error());
}

TEST_F(BatchStartEnd, AFailedCleanupBlocksTheWorkspaceWithBothMessages) {
  BatchWorkspace w = recover();
  faults.fail_at(FsOperation::create_exclusive, 1, ENOSPC, "batch_ledger.json");
  // Two faults in sequence: the ledger cannot be created, then the removal of the folder fails as
  // well. The error has to carry both texts, the original one first.
  faults.fail_at(FsOperation::rmdir, 1, EBUSY, kId);
  auto failed = start(w);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "batch_initialization_cleanup_failed");
  const std::string folder = folder_of(kId).string();
  EXPECT_TRUE(failed.error().message.starts_with("Unable to "));
  EXPECT_NE(failed.error().message.find(" No space left on device (os error 28) Cleanup of '" + folder + "' also failed: "),
            std::string::npos)
      << failed.error().message;
  EXPECT_TRUE(failed.error().message.ends_with(
      ". Batch creation is blocked until restart recovery resolves the directory."));
  EXPECT_EQ(w.unresolved_error, failed.error());
}

TEST_F(BatchStartEnd, AFolderNameTheFileSystemRefusesAsTooLongWasNeverCreated) {
  // The root's own names still fit in PATH_MAX; the Batch folder's path does not.
  fs::path deep = temp.path();
  while (deep.native().size() + 201 < 4062) deep /= std::string(200, 'd');
  // The last component fills the path up to exactly 4062 characters, the 1 being its separator;
  // "/Batches" adds 8 more and gives 4070.
  deep /= std::string(4062 - deep.native().size() - 1, 'e');
  root = deep / "Batches";
  // PATH_MAX is 4096 with the terminating zero, so 4095 characters fit. The claim file needs 4070
  // + 1 + 23 = 4094 and passes; the Batch folder needs 4070 + 1 + 27 = 4098 and is refused.
  ASSERT_EQ(root.native().size(), 4070u);
  fs::create_directories(root);
  BatchWorkspace w = recover();
  auto failed = start(w);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "batch_directory_failed");
  EXPECT_TRUE(failed.error().message.ends_with("': File name too long (os error 36)")) << failed.error().message;
  // A folder that was never created needs no cleanup, so the workspace stays usable.
  EXPECT_FALSE(w.unresolved_error);
  EXPECT_FALSE(exists(root / "batch_initializing.lock"));
}

// A process that found no Batches folder must not stay unowned once another owns the folder.
TEST_F(BatchStartEnd, AFolderMissingAtStartUpIsLockedByTheFirstStartUnlessAnotherProcessTookItMeanwhile) {
  const CommandError busy = CommandError::make_recoverable(
      "batch_workspace_busy", "Another KESTRUM Studio process is using this Batches folder.");
  {
    fs::remove_all(root);
    BatchWorkspace first = recover();
    EXPECT_FALSE(first.folder_lock.held());
    // The start creates the missing folder and must take its lock in the same step, or a second
    // process could own it too.
    ASSERT_TRUE(start(first));
    EXPECT_TRUE(first.folder_lock.held());
    EXPECT_EQ(recover().unresolved_error, busy);  // a process started after the first start
  }
  fs::remove_all(root);
  BatchWorkspace first = recover();
  // The order matters: first recovers while the folder is missing and holds no lock, then the
  // folder appears and other locks it.
  fs::create_directories(root);
  const BatchWorkspace other = recover();  // started after the folder appeared, so it owns it
  ASSERT_TRUE(other.folder_lock.held());
  EXPECT_EQ(start(first).error(), busy);
  EXPECT_FALSE(exists(folder_of(kId)));
  EXPECT_FALSE(exists(marker()));
  EXPECT_FALSE(exists(root / "batch_initializing.lock"));
  EXPECT_EQ(load_batch_workspace(first).error(), busy);
  EXPECT_EQ(end_active_batch(first, kStartedAtMs).error(), busy);
}

TEST_F(BatchStartEnd, ARecipeNameOfAnyLengthGivesAnIdOfAtMost120NameCharacters) {
  const std::string long_name(10'000, 'x');
  // Both parts are cut: the name to 120 characters and the suffix "abcdef0123" to its first six.
  EXPECT_EQ(make_batch_id_candidate(kStartedAtMs, long_name, "abcdef0123"),
            "1760000000000_" + std::string(120, 'x') + "_abcdef");
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\xE5\x88\x80";  // three bytes each
  // The limit counts characters, not bytes: 120 of the 200 characters remain, which is 360 bytes.
  // A cut by bytes could split a character.
  EXPECT_EQ(make_batch_id_candidate(1, wide, "abcdef"), "1_" + wide.substr(0, 360) + "_abcdef");
  BatchWorkspace w = recover();
  auto session = start_batch_session(w, make_batch_id_candidate(kStartedAtMs, wide, "abcdef"), batch_recipe(wide),
                                     kStartedAtMs);
  ASSERT_TRUE(session) << session.error().message;
  // The start replaces each three-byte character with one underscore, so 120 characters give 120
  // underscores, while recipe_name keeps the full text.
  EXPECT_EQ(session->batch_id, "1760000000000_" + std::string(120, '_') + "_abcdef");
  EXPECT_EQ(session->recipe_name, wide);
}

// ---- End ----------------------------------------------------------------------------------

TEST_F(BatchStartEnd, AnEndCompletesTheLedgerItsProjectionsAndRemovesTheMarker) {
  BatchWorkspace w = recover();
  ASSERT_TRUE(start(w));
  auto ended = end_active_batch(w, kStartedAtMs + 60'000);
  ASSERT_TRUE(ended && *ended);
  EXPECT_EQ((*ended)->status, model::BatchSessionStatus::Completed);
  EXPECT_EQ((*ended)->finished_at_ms, kStartedAtMs + 60'000);
  EXPECT_EQ(ledger_on_disk(kId).session, **ended);
  EXPECT_EQ(session_file(folder_of(kId) / "batch_session.json"), **ended);
  EXPECT_FALSE(exists(marker()));
  EXPECT_FALSE(w.active_batch);
  EXPECT_EQ(w.last_batch, **ended);

  auto nothing = end_active_batch(w, kStartedAtMs + 70'000);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, **ended);  // the last Batch, unchanged
  // A workspace that has seen no Batch answers an end with success and no value, not with an
  // error.
  BatchWorkspace fresh(ports(), root / "empty");
  EXPECT_EQ(end_active_batch(fresh, 1).value(), std::nullopt);
}

TEST_F(BatchStartEnd, AnEndWhoseLedgerIsNotCommittedLeavesTheBatchActiveAndBlocksOnlyWhenUncertain) {
  struct Case {
    const char* name;
    std::function<void(platform::FaultInjectingFileSystem&)> arrange;
    std::string code;
    bool blocked;
  };
  // The rename fault that a start recovers from leaves an end undecided: the Batch stays active,
  // but the workspace is blocked.
  const Case cases[] = {
      {"fails outright", [](auto& f) { f.fail_at(FsOperation::create_exclusive, 1, EIO, "batch_ledger.json"); },
       "batch_ledger_replace_failed", false},
      {"cannot be told", [](auto& f) { f.fail_at(FsOperation::rename, 1, EIO, "batch_ledger.json.canonical"); },
       "batch_ledger_commit_recovery_pending", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root);
    BatchWorkspace w = recover();
    auto session = start(w);
    ASSERT_TRUE(session);
    // Must come after the start, which writes a ledger of its own and would otherwise use up the
    // fault for call 1.
    c.arrange(faults);
    auto ended = end_active_batch(w, kStartedAtMs + 60'000);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().code, c.code);
    ASSERT_TRUE(w.active_batch);
    EXPECT_EQ(w.active_batch->session, *session);
    EXPECT_EQ(w.unresolved_error.has_value(), c.blocked);
    EXPECT_TRUE(exists(marker()));
  }
}

TEST_F(BatchStartEnd, ACommittedCompletionWaitsForRepairAndKeepsTheFirstFinishingTime) {
  BatchWorkspace w = recover();
  ASSERT_TRUE(start(w));
  // The ledger is already committed when the marker's removal fails, so the Batch moves from
  // active_batch to pending_completion instead of becoming active again.
  faults.fail_at(FsOperation::unlink, 1, EACCES, "active_batch.json");
  auto ended = end_active_batch(w, kStartedAtMs + 60'000);
  ASSERT_FALSE(ended);
  ASSERT_TRUE(w.pending_completion);
  EXPECT_FALSE(w.active_batch);
  auto blocked = load_batch_workspace(w);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message, std::string("Batch '") + kId +
                                         "' is completed, but its projections or active marker still require repair. "
                                         "Retry End Batch.");
  EXPECT_EQ(start(w, "Line B").error().code, "batch_completion_repair_pending");

  w.unresolved_error = CommandError::make_recoverable("other_commit_uncertain", "stored");  // repair still runs
  auto repaired = end_active_batch(w, kStartedAtMs + 90'000);
  ASSERT_TRUE(repaired && *repaired) << (repaired ? "" : repaired.error().message);
  // The retry passed 90 s, but the committed ledger already says 60 s, and a repair may not alter
  // it.
  EXPECT_EQ((*repaired)->finished_at_ms, kStartedAtMs + 60'000);
  EXPECT_FALSE(exists(marker()));
  EXPECT_FALSE(w.pending_completion);
  EXPECT_EQ(session_file(folder_of(kId) / "batch_session.json"), **repaired);
}

TEST_F(BatchStartEnd, ALegacyBatchEndsWithoutALedgerOrStaysAsItWas) {
  model::BatchSessionInfo legacy = session_of("Old");
  // A version 1 session has neither recipe id nor fingerprint, and no ledger lies beside it, so
  // recovery puts it in recovered_legacy_session and not in active_batch.
  legacy.schema_version = 1;
  legacy.recipe_id.clear();
  legacy.configuration_fingerprint.clear();
  fs::create_directories(folder_of("Old"));
  write_file(folder_of("Old") / "batch_session.json", records::batch_file_text(legacy, "batch_session").value());
  write_file(marker(), records::batch_file_text(legacy, "active_batch").value());

  BatchWorkspace w = recover();
  ASSERT_EQ(w.recovered_legacy_session, legacy);
  faults.fail_at(FsOperation::unlink, 1, EACCES, "active_batch.json");
  auto failed = end_active_batch(w, kStartedAtMs + 1);
  ASSERT_FALSE(failed);
  ASSERT_TRUE(w.recovered_legacy_session);
  // Without a ledger nothing was committed, so the failed end is undone in memory. The retry then
  // records its own time, + 2, unlike a ledger Batch, which keeps its first.
  EXPECT_EQ(w.recovered_legacy_session->finished_at_ms, std::nullopt);
  EXPECT_EQ(w.recovered_legacy_session->status, model::BatchSessionStatus::Active);

  auto ended = end_active_batch(w, kStartedAtMs + 2);
  ASSERT_TRUE(ended && *ended);
  EXPECT_EQ((*ended)->finished_at_ms, kStartedAtMs + 2);
  EXPECT_FALSE(exists(marker()));
  // Ending writes the summaries but must not create a ledger or the run and tool tables for a
  // legacy Batch.
  EXPECT_EQ(platform::testing::list_names(folder_of("Old")),
            (std::vector<std::string>{"batch_session.json", "batch_summary.csv", "batch_summary.json"}));
  EXPECT_EQ(session_file(folder_of("Old") / "batch_session.json"), **ended);
}

}  // namespace
}  // namespace kestrum::application::testing
