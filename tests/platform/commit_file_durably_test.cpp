// Commit: the new content under the canonical name, each failed step with its exact code and
// message, the outcome table of the two publications, and the state each failure leaves.
#include <functional>

#include "durable_fixture.hpp"

namespace kestrum::platform::testing {
namespace {

using Commit = DurableFixture;

// Two temporaries are made, one for the canonical name and one for the backup, and each is renamed
// to its final name. Once the new content is confirmed under the canonical name the backup is
// deleted, so neither kind of auxiliary file is left.
TEST_F(Commit, PublishesTheBytesAndLeavesNoBackup) {
  write_file(target, "old");
  ASSERT_TRUE(commit_file_durably(ports, target, "new content", kKind));
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_TRUE(backups().empty());
  EXPECT_TRUE(temps().empty());  // both temporaries were moved away
}

// Neither "a" nor "b" exists at the start. A new folder lasts through a power cut once its parent
// is flushed, hence a flush of "a" for the entry of "b" and one of the temp folder for the entry
// of "a".
TEST_F(Commit, CreatesMissingFoldersDurablyFirst) {
  const Path deep = temp_dir.path() / "a" / "b" / "file.json";
  ASSERT_TRUE(commit_file_durably(ports, deep, "x", "workflow_result"));
  EXPECT_EQ(read_file(deep), "x");
  // The new folder "b" is flushed once, after the renames; first the entries of "b" and "a".
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory),
            (std::vector<Path>{temp_dir.path() / "a", temp_dir.path(), temp_dir.path() / "a" / "b"}));
}

TEST_F(Commit, FlushesEachTemporaryFileBeforeItsRenameAndTheFolderOnceAfterBoth) {
  ASSERT_TRUE(commit_file_durably(ports, target, "x", kKind));
  std::vector<std::string> steps;
  for (const auto& record : faults.log()) {
    if (record.operation == FsOperation::fsync || record.operation == FsOperation::rename ||
        record.operation == FsOperation::sync_directory || record.operation == FsOperation::unlink) {
      // A rename is recorded by its destination, the other operations by their own path, so the
      // move of the commit temporary to the backup reads as "rename" plus the backup's name.
      steps.push_back(std::string(fs_operation_name(record.operation)) + " " +
                      (record.second_path.empty() ? record.path : record.second_path).filename().string());
    }
  }
  // The order carries the guarantee: content is flushed before a name points at it, the backup is
  // published before the canonical name is touched, and the backup goes after the folder flush has
  // confirmed the canonical entry.
  const std::vector<std::string> expected = {
      // The existing folder's entry; the folder itself is flushed after the renames.
      "sync_directory " + temp_dir.path().filename().string(),
      "fsync " + temp("canonical", 1).filename().string(),
      "fsync " + temp("commit", 2).filename().string(),
      "rename " + backup.filename().string(),
      "rename batch_ledger.json",
      "sync_directory ledger",
      "unlink " + backup.filename().string(),  // unflushed: a backup that comes back holds the same
  };
  EXPECT_EQ(steps, expected);
}

// The recovery runs inside the commit and draws from the same UUID sequence, so its temporary
// takes number 1 and the commit's own temporaries come later.
TEST_F(Commit, RepublishesALeftBackupBeforeCommitting) {
  write_file(target, "old");
  write_file(backup, "interrupted");
  ASSERT_TRUE(commit_file_durably(ports, target, "new", kKind));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_TRUE(backups().empty());
  // The recovery's temporary file got the first UUID and was published: the backup's content
  // reached the canonical name before the new content replaced it.
  const auto renames = faults.log();
  const auto first_rename = std::find_if(renames.begin(), renames.end(),
                                         [](const auto& r) { return r.operation == FsOperation::rename; });
  // Without a rename the iterator would be the end of the log, so the test has to stop here before
  // reading through it.
  ASSERT_NE(first_rename, renames.end());
  EXPECT_EQ(first_rename->path, temp("recovery", 1));
  EXPECT_EQ(first_rename->second_path, target);
}

// The backup is inspected before any temporary is made, which is why the old content stands and no
// temporary is found afterwards.
TEST_F(Commit, RefusesABackupThatIsADirectoryAndWritesNothing) {
  write_file(target, "old");
  std::filesystem::create_directory(backup);
  const auto result = commit_file_durably(ports, target, "new", kKind);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (CommandError{"batch_ledger_recovery_invalid",
                                          "Durable replacement backup '" + backup.string() + "' is not a regular file.",
                                          true}));
  EXPECT_EQ(read_file(target), "old");
  EXPECT_TRUE(temps().empty());
}

// The UUID source repeats one value, so the name the commit will choose is known and can be
// occupied beforehand. The exclusive creation then fails with EEXIST. The occupied file must also
// outlive the cleanup, as the commit did not create it.
TEST_F(Commit, FailsWhenTheTemporaryNameExistsInsteadOfOverwritingIt) {
  FixedUuidSource same(SequenceUuidSource::nth(7));
  const DurablePorts fixed{posix, same};
  const Path t1 = names.canonical_temp(SequenceUuidSource::nth(7));
  write_file(t1, "someone else's");
  write_file(target, "old");
  const auto result = commit_file_durably(fixed, target, "new", kKind);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "batch_ledger_replace_failed");
  EXPECT_EQ(result.error().message, unable("create temporary file", t1, "File exists (os error 17)"));
  EXPECT_EQ(read_file(t1), "someone else's");
  EXPECT_EQ(read_file(target), "old");
}

// The three paths differ in kind: std::filesystem gives "/" itself as the parent of "/", but an
// empty parent for a bare file name and for the empty path. All are refused before the first file
// system call, as the empty log shows.
TEST_F(Commit, RefusesAPathWithoutParent) {
  for (const Path& path : {Path("/"), Path("ledger.json"), Path("")}) {
    const auto result = commit_file_durably(ports, path, "x", kKind);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error(), (CommandError{"batch_ledger_path_invalid",
                                            "Output '" + path.string() + "' has no parent directory.", false}));
  }
  EXPECT_TRUE(faults.log().empty());
}

TEST_F(Commit, TwoFilesOfOneKindInOneFolderKeepTheirOwnBackups) {
  const Path first = dir / "a.csv";
  const Path second = dir / "b.csv";
  // The first file's commit stops after its backup is published: its backup is pending.
  FaultInjectingFileSystem stopping(posix);
  // Among the renames that match "a.csv", the first publishes the backup and the second the
  // canonical name. Failing the second leaves the content in the backup alone.
  stopping.add_fault(FaultRule{FsOperation::rename, "a.csv", 2, FaultAction::fail});
  // Both sets of ports share one UUID sequence, so the temporaries of the two files draw different
  // numbers.
  const DurablePorts stopping_ports{stopping, uuids};
  const auto pending = commit_file_durably(stopping_ports, first, "first", "archive_artifact");
  ASSERT_FALSE(pending);
  EXPECT_EQ(pending.error().code, "archive_artifact_commit_recovery_pending");
  // The second file of the same kind commits and recovers without touching the first's backup.
  ASSERT_TRUE(commit_file_durably(ports, second, "second", "archive_artifact"));
  ASSERT_TRUE(recover_interrupted_commit(ports, second, "archive_artifact"));
  EXPECT_EQ(read_file(second), "second");
  // The recovery of the second file must not publish the first one's pending backup, so the first
  // still has no canonical file until its own recovery runs.
  EXPECT_FALSE(read_file(first));
  ASSERT_TRUE(recover_interrupted_commit(ports, first, "archive_artifact"));
  EXPECT_EQ(read_file(first), "first");
  EXPECT_EQ(read_file(second), "second");
  EXPECT_TRUE(backups().empty());
}

TEST_F(Commit, TakesBytesFromABinaryBuffer) {
  const std::vector<std::uint8_t> bytes = {0xFF, 0xD8, 0x00, 0x01};
  ASSERT_TRUE(commit_file_durably(target, std::span<const std::uint8_t>(bytes), kKind));
  // The length is given because the third byte is zero: built from the literal alone, the string
  // would end after two bytes.
  EXPECT_EQ(read_file(target), std::string("\xFF\xD8\x00\x01", 4));
}

// One injected failure per row: which call fails, what the commit answers, what stays on disk.
struct StepFailure {
  const char* name;
  FsOperation operation;
  // Counted from 1 among the calls that match the operation and the path filter.
  int nth;
  std::string path_contains;  // narrows the matched calls
  // Empty where the commit succeeds in spite of the fault.
  std::string code;           // suffix after the kind
  // A function of the fixture, because the paths in the message belong to the temp folder of the
  // running test while the table is built once for all rows. Null where no error is expected, and
  // then it must not be called.
  std::function<std::string(const Commit&)> message;
  std::string target_after;   // content of the canonical file afterwards
  // Also decides what the later recovery must yield: the new content if true, otherwise
  // target_after.
  bool backup_after;          // whether the recovery backup is left
};

// The parameter is an index into step_failures(), not the row itself.
class CommitStep : public Commit, public ::testing::WithParamInterface<int> {};

// The static local is built on first use, so the table is ready when the suite is instantiated
// during static initialization. The numbers follow the call order of a commit: the first
// sync_directory is the folder's parent, the second the folder itself after both renames.
const std::vector<StepFailure>& step_failures() {
  static const std::vector<StepFailure> rows = {
      {"inspect folder", FsOperation::stat, 1, "", "_replace_failed",
       [](const Commit& c) { return unable("inspect output directory ancestry", c.dir); }, "old", false},
      {"sync folder parent", FsOperation::sync_directory, 1, "", "_replace_failed",
       [](const Commit& c) { return unable("sync output directory parent", c.temp_dir.path()); }, "old", false},
      {"inspect backup", FsOperation::lstat, 1, ".commit.bak", "_replace_failed",
       [](const Commit& c) { return unable("read durable replacement backup", c.backup); }, "old", false},
      {"create canonical temp", FsOperation::create_exclusive, 1, "", "_replace_failed",
       [](const Commit& c) { return unable("create temporary file", c.temp("canonical", 1)); }, "old", false},
      {"write canonical temp", FsOperation::write, 1, "", "_replace_failed",
       [](const Commit& c) { return unable("write temporary file", c.temp("canonical", 1)); }, "old", false},
      {"flush canonical temp", FsOperation::fsync, 1, "", "_replace_failed",
       [](const Commit& c) { return unable("write temporary file", c.temp("canonical", 1)); }, "old", false},
      {"close canonical temp", FsOperation::close, 1, "", "_replace_failed",
       [](const Commit& c) { return unable("write temporary file", c.temp("canonical", 1)); }, "old", false},
      {"create commit temp", FsOperation::create_exclusive, 2, "", "_replace_failed",
       [](const Commit& c) { return unable("create temporary file", c.temp("commit", 2)); }, "old", false},
      {"write commit temp", FsOperation::write, 2, "", "_replace_failed",
       [](const Commit& c) { return unable("write temporary file", c.temp("commit", 2)); }, "old", false},
      {"flush commit temp", FsOperation::fsync, 2, "", "_replace_failed",
       [](const Commit& c) { return unable("write temporary file", c.temp("commit", 2)); }, "old", false},
      {"publish backup", FsOperation::rename, 1, "", "_replace_failed",
       [](const Commit& c) { return unable("publish output file with write-through", c.backup); }, "old", false},
      {"publish canonical, backup confirmed", FsOperation::rename, 2, "", "_commit_recovery_pending",
       [](const Commit& c) {
         // The folder flush still succeeds after the failed rename, so the backup is confirmed and
         // the answer is "pending". If that flush failed too, the answer would be "uncertain".
         return "The new payload for '" + c.target.string() +
                "' is durably committed in its recovery backup, but the canonical name could not be "
                "published. Retry recovery before treating the operation as complete.";
       },
       "old", true},
      {"both entries unconfirmed", FsOperation::sync_directory, 2, "", "_commit_uncertain",
       [](const Commit& c) {
         // Both renames were made, so the target already reads "new", yet the failed flush leaves
         // open whether either entry would outlast a power cut. The commit therefore answers an
         // error.
         return "The durable commit outcome for '" + c.target.string() +
                "' is uncertain. Neither the canonical name nor its recovery backup has a confirmed durable "
                "directory entry. Rollback and retry are blocked until recovery confirms one authoritative name.";
       },
       "new", true},
      {"delete backup after publication", FsOperation::unlink, 1, ".commit.bak", "", nullptr, "new", true},
  };
  return rows;
}

TEST_P(CommitStep, AnswersTheStepsFailureAndLeavesTheDocumentedState) {
  const StepFailure& row = step_failures()[GetParam()];
  SCOPED_TRACE(row.name);
  write_file(target, "old");
  faults.add_fault(FaultRule{row.operation, row.path_contains, row.nth, FaultAction::fail});
  const auto result = commit_file_durably(ports, target, "new", kKind);
  // A backup that cannot be deleted does not fail the commit: the canonical name is already
  // confirmed and the leftover holds the same content.
  if (row.code.empty()) {
    EXPECT_TRUE(result) << result.error().message;
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, std::string(kKind) + row.code);
    EXPECT_EQ(result.error().message, row.message(*this));
    EXPECT_TRUE(result.error().recoverable);
  }
  EXPECT_EQ(read_file(target), row.target_after);
  EXPECT_EQ(!backups().empty(), row.backup_after);
  // Whatever failed, the next recovery leaves one authoritative content and no backup.
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  // A backup left behind wins over the canonical file. In the row "publish canonical, backup
  // confirmed" the target reads "old" after the commit and "new" after the recovery; a row without
  // a backup keeps "old".
  EXPECT_EQ(read_file(target), row.backup_after ? "new" : row.target_after);
  EXPECT_TRUE(backups().empty());
}

// The range follows the size of the table, so an added row is run without a change here. Row names
// must stay distinct, as googletest refuses duplicate test names within a suite.
INSTANTIATE_TEST_SUITE_P(EveryStep, CommitStep, ::testing::Range(0, static_cast<int>(step_failures().size())),
                         [](const auto& row_info) { return test_name_of(step_failures()[row_info.param].name); });

// When the first rename fails, neither temporary has been moved, so the commit has two files to
// delete.
TEST_F(Commit, AFailedBackupPublicationDeletesBothTemporaries) {
  write_file(target, "old");
  faults.fail_at(FsOperation::rename, 1);
  ASSERT_FALSE(commit_file_durably(ports, target, "new", kKind));
  EXPECT_TRUE(temps().empty());
}

// By the second rename the commit temporary has become the backup. The canonical temporary is the
// one left to delete, while the backup must stay as the sole holder of the new content.
TEST_F(Commit, AFailedCanonicalPublicationDeletesItsTemporaryAndKeepsTheBackup) {
  write_file(target, "old");
  faults.fail_at(FsOperation::rename, 2);
  ASSERT_FALSE(commit_file_durably(ports, target, "new", kKind));
  EXPECT_TRUE(temps().empty());
  EXPECT_EQ(read_file(backup), "new");
}

TEST_F(Commit, FailedCanonicalPublicationWithUnconfirmedBackupIsUncertain) {
  write_file(target, "old");
  faults.fail_at(FsOperation::sync_directory, 2);  // the flush that would confirm the backup
  // Both faults are needed: this one alone gives "pending", the flush failure alone gives the
  // other "uncertain" message.
  faults.fail_at(FsOperation::rename, 2);
  const auto result = commit_file_durably(ports, target, "new", kKind);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            (CommandError{"batch_ledger_commit_uncertain",
                          "The durable commit outcome for '" + target.string() +
                              "' is uncertain. Canonical publication failed and the recovery backup directory "
                              "entry is not confirmed durable. Rollback and retry are blocked until recovery "
                              "confirms one authoritative name.",
                          true}));
  EXPECT_TRUE(is_unresolved_commit_code(result.error().code));
}

TEST_F(Commit, NeitherEntryConfirmedIsUncertain) {
  write_file(target, "old");
  faults.fail_at(FsOperation::sync_directory, 2);
  const auto result = commit_file_durably(ports, target, "new", kKind);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "batch_ledger_commit_uncertain");
  EXPECT_EQ(result.error().message,
            "The durable commit outcome for '" + target.string() +
                "' is uncertain. Neither the canonical name nor its recovery backup has a confirmed durable "
                "directory entry. Rollback and retry are blocked until recovery confirms one authoritative name.");
  EXPECT_EQ(read_file(target), "new");
  // The backup is kept when the flush fails, so the recovery can find the new content under either
  // name.
  EXPECT_EQ(read_file(backup), "new");
}

// An unreadable folder could hide an interrupted replacement, so the commit answers the scan's
// failure and publishes nothing.
TEST_F(Commit, ScanFailureOfTheLegacyBackupsStopsTheCommit) {
  // No canonical file yet: the recovery lists the folder for legacy backups.
  faults.fail_at(FsOperation::list_directory, 1);
  const auto result = commit_file_durably(ports, target, "new", kKind);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, unable("scan interrupted replacement backups", dir));
  EXPECT_FALSE(read_file(target));
}

}  // namespace
}  // namespace kestrum::platform::testing
