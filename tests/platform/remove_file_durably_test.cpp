// Removal: the file, its recovery backup and every legacy backup go, the folder is synced, and
// every failure after the recovery names the canonical file.
#include "durable_fixture.hpp"

namespace kestrum::platform::testing {
namespace {

using Remove = DurableFixture;

// Checks remove_file_durably, which first runs the recovery, then deletes the file and its
// backups, and syncs the folder. A failed recovery is passed on with its own code, while a failure
// in a later step gets one common error that names the canonical file. Several tests run a
// recovery after the removal, since a backup left behind could bring the file back or a
// neighbour's backup could have been lost.
TEST_F(Remove, DeletesTheFileAndSyncsTheFolder) {
  ASSERT_TRUE(commit_file_durably(ports, target, "x", kKind));
  // The commit before may have synced the folder too; with the log emptied, the last sync found
  // below can only be the removal's.
  faults.clear_log();
  ASSERT_TRUE(remove_file_durably(ports, target, kKind));
  EXPECT_FALSE(read_file(target));
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory).back(), dir);
}

TEST_F(Remove, AMissingFileWithoutBackupCountsAsRemovedAndStillSyncs) {
  ASSERT_TRUE(remove_file_durably(ports, target, kKind));
  // The folder is synced even with nothing to delete, so repeating a removal whose sync had failed
  // still makes it lasting.
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), std::vector<Path>{dir});
}

TEST_F(Remove, APendingRecoveryBackupIsRemovedToo) {
  write_file(target, "old");
  write_file(backup, "new");
  ASSERT_TRUE(remove_file_durably(ports, target, kKind));
  EXPECT_FALSE(read_file(target));
  EXPECT_TRUE(backups().empty());
}

TEST_F(Remove, ARemovedFileCannotComeBackFromALegacyBackup) {
  // An ended batch's marker beside legacy backups of its kind: after the removal no recovery
  // may restore any of them.
  const Path marker = dir / "active_batch.json";
  write_file(marker, "active");
  write_file(dir / ".active_batch.replace.bak", "replaced");
  write_file(dir / ".active_batch.old.bak", "older");
  ASSERT_TRUE(remove_file_durably(ports, marker, "active_batch"));
  // The marker is now missing, which is when a legacy backup would be restored. Had either been
  // left, the ended batch would appear active again.
  ASSERT_TRUE(recover_interrupted_commit(ports, marker, "active_batch"));
  EXPECT_FALSE(read_file(marker));
  EXPECT_TRUE(backups().empty());
}

TEST_F(Remove, LeavesOtherFilesOfTheKindAndTheirBackupsAlone) {
  const Path other = dir / "other.json";
  // The name depends on the file as well as the kind, which keeps two files of one kind apart.
  const Path other_backup = AuxiliaryNames(other, kKind).commit_backup();
  write_file(other, "other old");
  write_file(other_backup, "other new");
  write_file(target, "x");
  ASSERT_TRUE(remove_file_durably(ports, target, kKind));
  EXPECT_EQ(read_file(other_backup), "other new");
  // The neighbour's interrupted commit can still be completed: its content goes from "other old"
  // to "other new".
  ASSERT_TRUE(recover_interrupted_commit(ports, other, kKind));
  EXPECT_EQ(read_file(other), "other new");
}

TEST_F(Remove, RefusesAPathWithoutParent) {
  const auto result = remove_file_durably(ports, "active_batch.json", "active_batch");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            (CommandError{"active_batch_path_invalid", "Output 'active_batch.json' has no parent directory.", false}));
}

TEST_F(Remove, PassesARecoveryFailureOn) {
  // A folder in the backup's place makes the recovery refuse it as not a regular file, and the
  // removal reports that code and not its own.
  std::filesystem::create_directory(backup);
  const auto result = remove_file_durably(ports, target, kKind);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "batch_ledger_recovery_invalid");
}

TEST_F(Remove, EveryFailedStepNamesTheCanonicalFile) {
  struct Row {
    const char* name;
    FsOperation operation;
    int nth;
    // Narrows the count to matching paths: 1 is the first deletion whose path contains this text,
    // not the first deletion of all. An empty text sets no limit.
    std::string path_contains;
  };
  // No recovery backup is written for these rows, yet its row must fail too: the removal tries to
  // delete that name without knowing whether it exists.
  const Row rows[] = {
      {"delete file", FsOperation::unlink, 1, "batch_ledger.json"},
      {"delete recovery backup", FsOperation::unlink, 1, ".commit.bak"},
      {"delete legacy backup", FsOperation::unlink, 1, ".old.bak"},
      {"list legacy backups", FsOperation::list_directory, 1, ""},
      {"sync folder", FsOperation::sync_directory, 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A present file: the recovery leaves ".batch_ledger.old.bak" alone; the removal deletes it.
    write_file(target, "x");
    write_file(dir / ".batch_ledger.old.bak", "legacy");
    // A new injector for each row, so that only this row's fault is active and its count starts
    // afresh.
    FaultInjectingFileSystem injected(posix);
    injected.add_fault(FaultRule{row.operation, row.path_contains, row.nth, FaultAction::fail});
    const DurablePorts injected_ports{injected, uuids};
    const auto result = remove_file_durably(injected_ports, target, kKind);
    ASSERT_FALSE(result);
    // The same code and message for every row, even when the step that failed concerned a backup
    // or the folder.
    EXPECT_EQ(result.error(), (CommandError{"batch_ledger_replace_failed",
                                            unable("durably remove committed file", target), true}));
    std::filesystem::remove(dir / ".batch_ledger.old.bak");
  }
}

}  // namespace
}  // namespace kestrum::platform::testing
