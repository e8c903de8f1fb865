// The Batch files: the readers' codes and texts, reads through the port in 8192-byte chunks,
// the projections stopping at their first failure, the strict ledger writer, the claim
// (live, fallbacks, a failed flush), and the scan of recent Batches.
#include <gtest/gtest.h>

#include <cerrno>

#include "application/batches/batch_csv.hpp"
#include "batch_fixture.hpp"
#include "platform/durable_errors.hpp"

namespace kestrum::application::testing {
namespace {

using platform::FsOperation;

// Adds ways to put files in place without going through the writers under test. The text comes
// straight from the serializer, so a test can store a ledger that write_batch_ledger would refuse,
// such as one holding an older run.
class BatchFiles : public BatchFixture {
 public:
  void write_ledger(const model::BatchLedger& ledger) {
    const fs::path folder = ledger.session.output_folder;
    fs::create_directories(folder);
    write_file(folder / "batch_ledger.json", records::batch_file_text(ledger, "batch_ledger").value());
  }
  void write_session(const fs::path& path, const model::BatchSessionInfo& session) {
    fs::create_directories(path.parent_path());
    write_file(path, records::batch_file_text(session, "batch_session").value());
  }
  // A missing file reads as a marker and not as an empty string, so comparing with "" also proves
  // that the file exists. The claim tests depend on this.
  std::string text(const fs::path& path) { return read_file(path).value_or("<missing>"); }
};

// Each case breaks one rule of a stored ledger and expects the code belonging to that rule. All
// these errors must be recoverable.
TEST_F(BatchFiles, TheReadersAnswerTheirOwnCodesAndTexts) {
  struct Case {
    const char* name;
    std::function<void(BatchFiles&)> arrange;
    std::string code;
    std::string message;  // a prefix of the message
  };
  const fs::path ledger_path = folder_of("B1") / "batch_ledger.json";
  const std::string shown = ledger_path.string();
  // Returns an arrange step that starts from a valid ledger of two runs, applies one edit and
  // saves it in B1's folder, even when the edit changes the Batch id or output folder. That is how
  // the location cases get contents that disagree with their place. The edit is captured by copy
  // because the parameter is gone by the time the step runs.
  auto with_ledger = [](std::function<void(model::BatchLedger&)> edit) {
    return [edit](BatchFiles& t) {
      model::BatchLedger ledger = t.ledger_of("B1", 2);
      edit(ledger);
      fs::create_directories(t.folder_of("B1"));
      write_file(t.folder_of("B1") / "batch_ledger.json", records::batch_file_text(ledger, "batch_ledger").value());
    };
  };
  // The unpaired case sets the Batch id of the run to B1 so that only the pairing with its run
  // item is wrong; otherwise the provenance check could answer instead. Schema numbers are judged
  // separately: a ledger at 2 is inconsistent, a run at 4 is unsupported, and a session at 3 is
  // newer than the supported 2.
  const Case cases[] = {
      {"missing", [](BatchFiles&) {}, "batch_read_failed",
       "Unable to open batch file '" + shown + "': No such file or directory (os error 2)"},
      {"not json", [&](BatchFiles&) { fs::create_directories(ledger_path.parent_path()); write_file(ledger_path, "{\"schemaVersion\": 1,"); },
       "batch_json_invalid", "Batch file '" + shown + "' is invalid: EOF while parsing"},
      {"schema 2", with_ledger([](model::BatchLedger& l) { l.schema_version = 2; }), "batch_ledger_invalid",
       "Batch ledger '" + shown + "' is internally inconsistent."},
      {"unpaired", with_ledger([](model::BatchLedger& l) { l.runs[1].run_id = "other"; l.runs[1].active_batch_id = "B1"; }),
       "batch_ledger_invalid", "Batch ledger '" + shown + "' is internally inconsistent."},
      {"one run short", with_ledger([](model::BatchLedger& l) { l.runs.pop_back(); }), "batch_ledger_invalid",
       "Batch ledger '" + shown + "' is internally inconsistent."},
      {"unbound run", with_ledger([](model::BatchLedger& l) { l.runs[0].active_batch_id = "B2"; }),
       "batch_ledger_invalid", "Batch 'B1' contains a Workflow result with inconsistent Batch provenance."},
      {"newer run schema", with_ledger([](model::BatchLedger& l) { l.runs[0].schema_version = 4; }),
       "batch_workflow_result_schema_unsupported", "Batch 'B1' contains Workflow result schema 4"},
      {"newer session schema", with_ledger([](model::BatchLedger& l) { l.session.schema_version = 3; }),
       "batch_schema_version_unsupported", "Batch schema version 3 is newer than supported version 2."},
      {"unsanitized id", with_ledger([](model::BatchLedger& l) { l.session.batch_id = "a b"; }),
       "batch_location_invalid", "The recovered batch identifier or output folder is outside the managed Batch root."},
      {"folder elsewhere", with_ledger([&](model::BatchLedger& l) { l.session.output_folder = (root / "B2").string(); }),
       "batch_location_invalid", "The recovered batch identifier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from an empty root. The missing case needs no ledger at all, and no case
    // may pass because of a file left by the one before.
    fs::remove_all(root);
    fs::create_directories(root);
    c.arrange(*this);
    auto read = read_batch_ledger_file(ports(), root, ledger_path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, c.code);
    EXPECT_TRUE(read.error().message.starts_with(c.message)) << read.error().message;
    EXPECT_TRUE(read.error().recoverable);
  }
}

TEST_F(BatchFiles, ALedgerIsFoundThroughItsSessionOnlyWhenItNamesTheSameBatchAndFolder) {
  const model::BatchLedger ledger = ledger_of("B1", 1);
  write_ledger(ledger);
  model::BatchSessionInfo marker = ledger.session;
  EXPECT_TRUE(read_batch_ledger(ports(), marker));

  // The folder is compared as text and not as a resolved path, so one trailing slash is enough for
  // a mismatch although the same ledger file is found.
  marker.output_folder += "/";  // the same folder, another text
  auto mismatched = read_batch_ledger(ports(), marker);
  ASSERT_FALSE(mismatched);
  EXPECT_EQ(mismatched.error().message,
            "Batch ledger '" + (folder_of("B1") / "batch_ledger.json").string() + "' does not match its active marker.");

  // A bare relative name has no parent path, so there is no root against which the location could
  // be checked. This gets its own code, distinct from a mismatch.
  marker.output_folder = "B1";
  auto rootless = read_batch_ledger(ports(), marker);
  ASSERT_FALSE(rootless);
  EXPECT_EQ(rootless.error().code, "batch_ledger_location_invalid");
  EXPECT_EQ(rootless.error().message, "The Batch ledger output folder has no managed root.");
}

TEST_F(BatchFiles, FilesAreReadThroughThePortInChunksOf8192Bytes) {
  // Twelve runs make the file longer than three buffers, which the assertion below confirms; a
  // shorter file would not show that reading goes on chunk after chunk.
  const model::BatchLedger ledger = ledger_of("B1", 12);
  write_ledger(ledger);
  const fs::path path = folder_of("B1") / "batch_ledger.json";
  const auto size = fs::file_size(path);
  ASSERT_GT(size, 3u * kBatchReadBufferSize);
  // Forgets the operations logged so far, so that the count below covers this one read of the
  // ledger.
  faults.clear_log();
  auto read = read_batch_ledger_file(ports(), root, path);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, ledger);
  // Division rounded up: a file of 24577 bytes, one more than three buffers, gives (24577 + 8191)
  // / 8192 = 4 chunks, and with the read that returns nothing, 5 calls.
  const std::size_t chunks = (size + kBatchReadBufferSize - 1) / kBatchReadBufferSize;
  EXPECT_EQ(faults.paths_of(FsOperation::read).size(), chunks + 1);  // the last read finds the end
  EXPECT_TRUE(faults.paths_of(FsOperation::read_file).empty());

  // The failure comes after a first chunk has been delivered, so the file was opened and parsing
  // had begun. Such an error is reported as invalid JSON with the system's text inside, whereas a
  // file that can't be opened gives batch_read_failed.
  faults.fail_at(FsOperation::read, 2, EIO);
  auto failed = read_batch_ledger_file(ports(), root, path);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "batch_json_invalid");
  EXPECT_NE(failed.error().message.find("Input/output error"), std::string::npos) << failed.error().message;
}

// The order shown is session, summary JSON, summary CSV, runs CSV, tool results CSV. A failure at
// the fourth leaves the first three new and the last two old, with no rollback.
TEST_F(BatchFiles, TheProjectionsStopAtTheFirstFailureAndTheFilesBeforeItKeepTheirNewText) {
  model::BatchLedger ledger = ledger_of("B1", 1);
  ASSERT_TRUE(write_batch_session_files(ports(), ledger));
  const fs::path folder = folder_of("B1");
  const std::string old_tools = text(folder / "batch_tool_results.csv");
  // The name is changed in both the session and the run, so that each file would differ if it were
  // rewritten and old text can be told from new.
  ledger.session.recipe_name = "Renamed";
  ledger.runs[0].recipe_name = "Renamed";
  faults.fail_at(FsOperation::create_exclusive, 1, ENOSPC, "batch_runs.csv");
  auto written = write_batch_session_files(ports(), ledger);
  ASSERT_FALSE(written);
  // Only the prefix is checked: it names the file that failed, and the rest of the code is left
  // open.
  EXPECT_TRUE(written.error().code.starts_with("batch_runs_csv_")) << written.error().code;
  EXPECT_EQ(session_file(folder / "batch_session.json").recipe_name, "Renamed");
  EXPECT_NE(text(folder / "batch_summary.json").find("\"recipeName\": \"Renamed\""), std::string::npos);
  // The file on disk starts with the UTF-8 byte order mark, which the builder's text does not
  // contain.
  EXPECT_EQ(text(folder / "batch_summary.csv"), "\xEF\xBB\xBF" + build_batch_summary_csv(ledger.session));
  EXPECT_EQ(text(folder / "batch_tool_results.csv"), old_tools);
  // The old runs file is still there with its old name, so a failed replacement does not cost the
  // previous contents.
  EXPECT_NE(text(folder / "batch_runs.csv").find("Line A"), std::string::npos);
}

TEST_F(BatchFiles, AFolderThatCannotBeCreatedIsTheDirectoryFailureOfItsWriter) {
  const model::BatchLedger ledger = ledger_of("B1");
  struct Case {
    const char* name;
    std::function<std::expected<void, CommandError>()> write;
    std::string what;
  };
  const Case cases[] = {
      {"ledger", [&] { return write_batch_ledger(ports(), ledger); }, "batch output directory"},
      {"projections", [&] { return write_batch_session_files(ports(), ledger); }, "batch output directory"},
      {"legacy", [&] { return write_legacy_batch_session_files(ports(), ledger.session); },
       "legacy batch output directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder must be absent at the start of each case, or there would be no mkdir to fail. The
    // last check in the loop confirms that for the next case.
    faults.fail_at(FsOperation::mkdir, 1, EACCES);
    auto written = c.write();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, "batch_directory_failed");
    // The ledger and projection writers share one wording, while the legacy writer names its own
    // directory; the code is the same for all three.
    EXPECT_EQ(written.error().message, "Unable to create " + c.what + " '" + folder_of("B1").string() +
                                           "': Permission denied (os error 13)");
    EXPECT_FALSE(exists(folder_of("B1")));
  }
}

// Reading is more lenient than writing: a run of schema 2 is accepted by the reader, but the
// writer requires exactly 3. The refusal has to come before the file is touched, which the
// comparison with the earlier text proves.
TEST_F(BatchFiles, AnOlderRunCanBeReadButTheLedgerHoldingItIsNeverWrittenBack) {
  model::BatchLedger ledger = ledger_of("B1", 1);
  ledger.runs[0].schema_version = 2;
  // Goes through the helper because write_batch_ledger would refuse this ledger.
  write_ledger(ledger);
  const std::string before = text(folder_of("B1") / "batch_ledger.json");
  auto read = read_batch_ledger_file(ports(), root, folder_of("B1") / "batch_ledger.json");
  ASSERT_TRUE(read) << read.error().message;
  auto written = write_batch_ledger(ports(), *read);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "batch_workflow_result_schema_unsupported");
  EXPECT_EQ(written.error().message,
            "Batch 'B1' contains Workflow result schema 2, but this operation requires schema 3. The authoritative "
            "ledger was not rewritten.");
  EXPECT_EQ(text(folder_of("B1") / "batch_ledger.json"), before);
}

// A legacy Batch has just a session to write from, so there are no ledger, runs or tool results
// files. Comparing the full list of names also shows that no temporary file stays behind.
TEST_F(BatchFiles, TheLegacyFilesAreTheSessionTheSummaryAndItsCsvOnly) {
  model::BatchSessionInfo legacy = session_of("Old");
  legacy.schema_version = 1;
  ASSERT_TRUE(write_legacy_batch_session_files(ports(), legacy));
  EXPECT_EQ(platform::testing::list_names(folder_of("Old")),
            (std::vector<std::string>{"batch_session.json", "batch_summary.csv", "batch_summary.json"}));
}

// ---- The initialization claim ------------------------------------------------------------

TEST_F(BatchFiles, AClaimIsEmptyAndLockedWhileHeldAndAnotherClaimIsRefusedMeanwhile) {
  // The inner block sets the claim's lifetime: leaving it destroys the claim, which must remove
  // the lock file, as the check after the block shows.
  const fs::path lock = root / "batch_initializing.lock";
  {
    auto claim = claim_batch_initialization(ports(), root);
    ASSERT_TRUE(claim) << claim.error().message;
    EXPECT_EQ(text(lock), "");
    auto second = claim_batch_initialization(ports(), root);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), CommandError::make_recoverable("batch_initialization_in_progress",
                                                             "Another Batch initialization is already in progress."));
    // A flock lock belongs to the open file description, so a second open of the same file
    // conflicts even within one process. That lets the test play the other program; closing this
    // descriptor doesn't release the claim's own lock.
    auto other = posix.open(lock);
    ASSERT_TRUE(other);
    EXPECT_EQ(posix.flock(*other).error().code, EWOULDBLOCK);
    (void)posix.close(*other);
    // Neither the refused claim nor the outside attempt may remove or change the holder's file.
    EXPECT_EQ(text(lock), "");
  }
  EXPECT_FALSE(exists(lock));
}

// An unnamed file needs support from the filesystem and the kernel, and giving it a name can
// depend on /proc. EOPNOTSUPP, EISDIR and ENOENT stand for those three gaps, and each must lead to
// an ordinary exclusive create instead of an error.
TEST_F(BatchFiles, WithoutUnnamedFilesTheClaimIsCreatedNewAndLockedAllTheSame) {
  struct Case {
    const char* name;
    FsOperation failing;
    int error;
  };
  for (const Case& c : {Case{"no unnamed files", FsOperation::create_unnamed, EOPNOTSUPP},
                        Case{"older kernel", FsOperation::create_unnamed, EISDIR},
                        Case{"no /proc", FsOperation::link, ENOENT}}) {
    SCOPED_TRACE(c.name);
    faults.fail_at(c.failing, 1, c.error);
    // The claim is released at the end of each pass; otherwise the next case would be refused as
    // already in progress.
    auto claim = claim_batch_initialization(ports(), root);
    ASSERT_TRUE(claim) << claim.error().message;
    EXPECT_EQ(faults.paths_of(FsOperation::create_exclusive).back(), root / "batch_initializing.lock");
    // The fallback must also hold the lock, not merely create the file, or another process could
    // take a live claim for an abandoned one.
    auto other = posix.open(root / "batch_initializing.lock");
    ASSERT_TRUE(other);
    EXPECT_EQ(posix.flock(*other).error().code, EWOULDBLOCK);
    (void)posix.close(*other);
  }
}

// EIO is a real failure and not a sign of a missing feature, so it must not lead to the fallback.
// Both cases share one code and differ in the message, which names the step that failed.
TEST_F(BatchFiles, AClaimThatCannotBeFlushedOrLinkedLeavesNoFile) {
  const fs::path lock = root / "batch_initializing.lock";
  struct Case {
    const char* name;
    FsOperation failing;
    std::string message;
  };
  const Case cases[] = {
      {"flush", FsOperation::fsync,
       "Unable to sync Batch initialization claim '" + lock.string() + "': Input/output error (os error 5)"},
      {"unnamed create", FsOperation::create_unnamed,
       "Unable to claim Batch initialization '" + lock.string() + "': Input/output error (os error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    faults.fail_at(c.failing, 1, EIO, "Batches");
    auto claim = claim_batch_initialization(ports(), root);
    ASSERT_FALSE(claim);
    EXPECT_EQ(claim.error().code, "batch_initialization_claim_failed");
    EXPECT_EQ(claim.error().message, c.message);
    // A leftover file here would look like a claim that nobody holds.
    EXPECT_FALSE(exists(lock));
  }
}

// ---- Recent Batches -----------------------------------------------------------------------

TEST_F(BatchFiles, TheRecentBatchesAreTheTwentyNewestAndEqualTimesKeepTheListingOrder) {
  for (int n = 0; n < 25; ++n) {
    const std::string id = "B" + std::to_string(n);
    // B0 to B4 share the newest time, 100 ms after the base, while B5 to B24 follow at 5 to 24 ms.
    // The ties therefore lead the result and their order can be seen.
    const std::uint64_t started = n < 5 ? kStartedAtMs + 100 : kStartedAtMs + static_cast<std::uint64_t>(n);
    ASSERT_TRUE(write_batch_json_file(ports(), folder_of(id) / "batch_session.json", session_of(id, started),
                                      "batch_session"));
  }
  // A folder without a session file is passed over and does not fail the scan.
  fs::create_directories(root / "no-session");
  auto scanned = scan_recent_batches(ports(), root);
  ASSERT_TRUE(scanned) << scanned.error().message;
  ASSERT_EQ(scanned->size(), 20u);
  // The filesystem lists names in no fixed order, so the expected order of the ties is taken from
  // an actual listing and not from the numbers. The sort by time has to be stable for this to
  // hold.
  auto listed = posix.list_directory(root);
  std::vector<std::string> equal_in_listing_order;
  for (const auto& entry : *listed) {
    // Two characters with a digit below 5 picks B0 to B4; B10 and above are longer, and B5 to B9
    // fail the digit test.
    if (entry.name.size() == 2 && entry.name[1] < '5') equal_in_listing_order.push_back(entry.name);
  }
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ((*scanned)[i].batch_id, equal_in_listing_order[i]);
  // Position 5 holds B24 and position 19 holds B10, so B5 to B9 are the ones cut off by the limit
  // of twenty.
  for (std::size_t i = 5; i < 20; ++i) EXPECT_EQ((*scanned)[i].batch_id, "B" + std::to_string(24 - (i - 5)));
}

TEST_F(BatchFiles, AScanTakesEachBatchFromItsLedgerSkipsLinksAndFailsWholeOnOneUnreadableBatch) {
  // A root that doesn't exist yet is an empty list and not an error.
  EXPECT_EQ(scan_recent_batches(ports(), root / "missing").value().size(), 0u);

  model::BatchLedger ledger = ledger_of("B1", 2);
  write_ledger(ledger);
  // Session and ledger disagree on purpose: the total of 2 below can come only from the ledger's
  // two runs.
  write_session(folder_of("B1") / "batch_session.json", session_of("B1"));  // lags behind the ledger
  // The link points to a valid Batch, so following it would list B1 twice; the size of 1 shows
  // that it is skipped.
  fs::create_directory_symlink(folder_of("B1"), root / "B2");
  auto scanned = scan_recent_batches(ports(), root);
  ASSERT_TRUE(scanned) << scanned.error().message;
  ASSERT_EQ(scanned->size(), 1u);
  EXPECT_EQ((*scanned)[0].total_count, 2u);

  fs::create_directories(folder_of("B3"));
  // One unreadable session makes the whole scan fail with that file's own code, although B1 could
  // still be read. The result is never a silently shortened list.
  write_file(folder_of("B3") / "batch_session.json", "not json");
  auto failed = scan_recent_batches(ports(), root);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "batch_json_invalid");

  // Failing to list the root has its own code, separate from errors inside a single Batch, and
  // must not be mistaken for the missing root that gives an empty list.
  faults.fail_at(FsOperation::list_directory, 1, EACCES);
  auto unlisted = scan_recent_batches(ports(), root);
  ASSERT_FALSE(unlisted);
  EXPECT_EQ(unlisted.error().code, "batch_recent_scan_failed");
  EXPECT_EQ(unlisted.error().message,
            "Unable to scan recent Batch directories '" + root.string() + "': Permission denied (os error 13)");
}

}  // namespace
}  // namespace kestrum::application::testing
