// Recovery: republishing a left recovery backup, deleting or restoring legacy backups, the stable
// choice among several legacy backups, and every failed step with its exact code and message.
#include <functional>

#include "durable_fixture.hpp"

namespace kestrum::platform::testing {
namespace {

using Recover = DurableFixture;

// Runs recover_interrupted_commit on files laid out by hand as an interrupted commit could leave
// them. A recovery backup is republished over the file whether or not the file exists, while a
// legacy backup is restored only when the file is missing. The first tests check which backup is
// chosen and which names are passed over. A table then makes one step fail at a time, checks the
// answer, and repeats the recovery to show that it still reaches the same end state.
const std::string kLegacyUncertain =
    " is uncertain. Legacy recovery republished the canonical name, but its directory entry is not confirmed "
    "durable. Rollback and retry are blocked until recovery confirms one authoritative name.";
// Both texts start with a space because they are appended to the quoted path. They differ in who
// republished the name, "Legacy recovery" or "Recovery", so a caller can tell the two routes
// apart.
const std::string kRecoveryUncertain =
    " is uncertain. Recovery republished the canonical name, but its directory entry is not confirmed durable. "
    "Rollback and retry are blocked until recovery confirms one authoritative name.";

TEST_F(Recover, NothingToDoWithoutBackups) {
  write_file(target, "current");
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  EXPECT_EQ(read_file(target), "current");
  EXPECT_TRUE(faults.paths_of(FsOperation::rename).empty());
}

TEST_F(Recover, AMissingFolderIsNothingToRecover) {
  ASSERT_TRUE(recover_interrupted_commit(ports, temp_dir.path() / "none" / "f.json", kKind));
}

TEST_F(Recover, RepublishesTheRecoveryBackupOverTheCanonicalFile) {
  write_file(target, "old");
  // With both files present the backup wins: its content is the newer one that the interrupted
  // commit was to publish.
  write_file(backup, "new");
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_TRUE(backups().empty());
  // The content is republished through a temporary file, which must not be left behind either.
  EXPECT_TRUE(temps().empty());
}

TEST_F(Recover, RepublishesTheRecoveryBackupWhenTheCanonicalFileIsMissing) {
  write_file(backup, "new");
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_TRUE(backups().empty());
}

TEST_F(Recover, DeletesALegacyBackupBesideAPresentFileWithoutSyncing) {
  write_file(target, "current");
  write_file(legacy, "older");
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  EXPECT_EQ(read_file(target), "current");
  EXPECT_TRUE(backups().empty());
  // The deletion needs no flush: if a power cut brought the backup back, the next recovery would
  // find the file present and delete it again.
  EXPECT_TRUE(faults.paths_of(FsOperation::sync_directory).empty());
}

TEST_F(Recover, RestoresTheLegacyReplacementBackupFirst) {
  write_file(legacy, "legacy");
  write_file(dir / ".batch_ledger.other.bak", "newer by time");
  // The preferred backup is given the older time, 1000 against 2000, so a choice by time alone
  // would take the other one and fail the test.
  set_modified(legacy, 1000);
  set_modified(dir / ".batch_ledger.other.bak", 2000);
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  EXPECT_EQ(read_file(target), "legacy");
  // The backup that was not chosen is kept, so its content is not lost by the restore.
  EXPECT_EQ(backups(), std::vector<std::string>{".batch_ledger.other.bak"});
}

TEST_F(Recover, RestoresTheLatestLegacyBackupAndKeepsTheOther) {
  write_file(dir / ".batch_ledger.one.bak", "one");
  write_file(dir / ".batch_ledger.two.bak", "two");
  // "one" has the later time, 3000 against 2000, but the smaller name, so this shows that time is
  // compared before the name.
  set_modified(dir / ".batch_ledger.one.bak", 3000);
  set_modified(dir / ".batch_ledger.two.bak", 2000);
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  EXPECT_EQ(read_file(target), "one");
  EXPECT_EQ(backups(), std::vector<std::string>{".batch_ledger.two.bak"});
}

TEST_F(Recover, EqualTimesAreDecidedByTheGreatestNameNotByListingOrder) {
  // Written in the order b, c, a, so the greatest name is neither the first nor the last written.
  // Each file holds its own name, and the restored content therefore tells which was chosen.
  for (const char* name : {".batch_ledger.b.bak", ".batch_ledger.c.bak", ".batch_ledger.a.bak"}) {
    write_file(dir / name, name);
    set_modified(dir / name, 5000);
  }
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  EXPECT_EQ(read_file(target), ".batch_ledger.c.bak");
}

TEST_F(Recover, LegacyCandidatesAreRegularFilesOfTheKindOnly) {
  std::filesystem::create_directory(dir / ".batch_ledger.dir.bak");
  // One link leads to a folder and the next to a regular file; neither is followed to find a
  // candidate.
  std::filesystem::create_symlink(temp_dir.path(), dir / ".batch_ledger.link.bak");
  write_file(temp_dir.path() / "outside", "outside");
  std::filesystem::create_symlink(temp_dir.path() / "outside", dir / ".batch_ledger.filelink.bak");
  // The kind must be followed by a full stop: "batch_ledger_csv" begins with the same letters but
  // is a kind of its own.
  write_file(dir / ".batch_ledger_csv.x.bak", "another kind");
  write_file(dir / ".batch_ledger.x.tmp", "a temporary");
  // The byte 0xFF never occurs in UTF-8, so this name cannot be read as text; it must be passed
  // over without failing the recovery.
  write_file(dir / std::string(".batch_ledger.\xFF.bak"), "not valid text");
  // Another file's recovery backup under the same kind belongs to that file.
  write_file(dir / ".batch_ledger.other.json.commit.bak", "another file's content");
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  // No file was there at the start, so accepting any one of these entries would have created it.
  EXPECT_FALSE(read_file(target));
  EXPECT_TRUE(faults.paths_of(FsOperation::rename).empty());
}

TEST_F(Recover, RefusesARecoveryBackupThatIsNotARegularFile) {
  // The link's target does not exist, yet the backup is refused and not taken as absent: the entry
  // itself is judged, not what it leads to.
  std::filesystem::create_symlink(temp_dir.path() / "elsewhere", backup);
  const auto result = recover_interrupted_commit(ports, target, kKind);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (CommandError{"batch_ledger_recovery_invalid",
                                          "Durable replacement backup '" + backup.string() + "' is not a regular file.",
                                          true}));
}

TEST_F(Recover, RefusesAPathWithoutParent) {
  // The parent_path of "/" is "/" again and not empty, so a check for an empty parent alone would
  // let this path through.
  const auto result = recover_interrupted_commit(ports, "/", kKind);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (CommandError{"batch_ledger_path_invalid", "Output '/' has no parent directory.", false}));
}

// One step that is made to fail, with the answer expected from it. The code is only the ending;
// the test puts the kind in front of it.
struct RecoveryFailure {
  const char* name;
  const char* left;  // the backup left beside the file: "" for the recovery backup, else a legacy name
                     // (then the canonical file is missing)
  FsOperation operation;
  // Counted from 1 among the operations that match the rule.
  int nth;
  std::string path_contains;
  std::string code;  // empty: the recovery succeeds
  // A function, because the paths in the message exist only once a fixture has made its folder,
  // while the table is built without one. It is null in rows that succeed, and must not be called
  // there.
  std::function<std::string(const Recover&)> message;
  // Looked at after the first run and before the repeat. It is true even where the recovery
  // succeeds, since there the deletion of the backup is the step that fails.
  bool backup_left;
};

const std::vector<RecoveryFailure>& recovery_failures() {
  // Built at the first call and kept, so the references handed out stay valid.
  static const std::vector<RecoveryFailure> rows = {
      {"read backup", "", FsOperation::read_file, 1, "", "_replace_failed",
       [](const Recover& r) { return unable("read durable replacement backup", r.backup); }, true},
      {"create recovery temp", "", FsOperation::create_exclusive, 1, "", "_replace_failed",
       [](const Recover& r) { return unable("create temporary file", r.temp("recovery", 1)); }, true},
      {"write recovery temp", "", FsOperation::write, 1, "", "_replace_failed",
       [](const Recover& r) { return unable("write temporary file", r.temp("recovery", 1)); }, true},
      {"publish recovery", "", FsOperation::rename, 1, "", "_replace_failed",
       [](const Recover& r) { return unable("publish output file with write-through", r.target); }, true},
      {"recovery unconfirmed", "", FsOperation::sync_directory, 1, "", "_commit_uncertain",
       [](const Recover& r) { return "The durable commit outcome for '" + r.target.string() + "'" + kRecoveryUncertain; },
       true},
      {"delete backup ignored", "", FsOperation::unlink, 1, "", "", nullptr, true},
      {"scan folder", ".batch_ledger.old.bak", FsOperation::list_directory, 1, "", "_replace_failed",
       [](const Recover& r) { return unable("scan interrupted replacement backups", r.dir); }, true},
      {"read legacy", ".batch_ledger.old.bak", FsOperation::read_file, 1, "", "_replace_failed",
       [](const Recover& r) { return unable("read legacy replacement backup", r.dir / ".batch_ledger.old.bak"); },
       true},
      {"create legacy temp", ".batch_ledger.replace.bak", FsOperation::create_exclusive, 1, "", "_replace_failed",
       [](const Recover& r) { return unable("create temporary file", r.temp("legacy-recovery", 1)); }, true},
      {"publish legacy", ".batch_ledger.replace.bak", FsOperation::rename, 1, "", "_replace_failed",
       [](const Recover& r) { return unable("publish output file with write-through", r.target); }, true},
      {"legacy unconfirmed", ".batch_ledger.replace.bak", FsOperation::sync_directory, 1, "", "_commit_uncertain",
       [](const Recover& r) { return "The durable commit outcome for '" + r.target.string() + "'" + kLegacyUncertain; },
       true},
      {"delete legacy ignored", ".batch_ledger.replace.bak", FsOperation::unlink, 1, "", "", nullptr, true},
  };
  return rows;
}

// The parameter is an index into the table and not the row itself.
class RecoverStep : public Recover, public ::testing::WithParamInterface<int> {};

TEST_P(RecoverStep, AnswersTheStepsFailure) {
  const RecoveryFailure& row = recovery_failures()[GetParam()];
  SCOPED_TRACE(row.name);
  const bool is_legacy = *row.left != '\0';
  const Path left = is_legacy ? dir / row.left : backup;
  // A legacy backup is restored only while the file is missing, so the old file is written for the
  // recovery backup alone.
  if (!is_legacy) write_file(target, "old");
  write_file(left, "new");
  faults.add_fault(FaultRule{row.operation, row.path_contains, row.nth, FaultAction::fail});
  const auto result = recover_interrupted_commit(ports, target, kKind);
  if (row.code.empty()) {
    // By the time the backup is deleted the new content is already published, so a failed deletion
    // costs nothing but a leftover name.
    EXPECT_TRUE(result);
    EXPECT_EQ(read_file(target), "new");
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, std::string(kKind) + row.code);
    EXPECT_EQ(result.error().message, row.message(*this));
  }
  // Must come before the repeated recovery, which removes the backup.
  EXPECT_EQ(read_file(left).has_value(), row.backup_left);
  // Recovery can always be repeated.
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  // The fault has been used up, so the repeat runs through. After "legacy unconfirmed", for
  // example, the file already holds "new" and only the backup is left to delete.
  EXPECT_EQ(read_file(target), "new");
  EXPECT_TRUE(backups().empty());
}

// The end of the range is exclusive, so the indexes run from 0 to the last row and an added row
// gets its own test without a change here.
INSTANTIATE_TEST_SUITE_P(EveryStep, RecoverStep, ::testing::Range(0, static_cast<int>(recovery_failures().size())),
                         [](const auto& row_info) { return test_name_of(recovery_failures()[row_info.param].name); });

}  // namespace
}  // namespace kestrum::platform::testing
