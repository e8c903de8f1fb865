// Recovery and removal with the folder's backup names kept by a watch: the same choice of
// legacy backup as a listing makes, backups planted by hand at any moment are found without a
// listing, and a lost or missing watch, or a failed listing, answer as a listing would. On a
// file system where the folder changes unheard (a network or FUSE mount), or whose type cannot
// be told, every question lists.
#include <linux/magic.h>

#include <cerrno>
#include <functional>

#include "durable_fixture.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/watched_backup_names.hpp"
#include "reported_type_file_system.hpp"

namespace kestrum::platform::testing {
namespace {

class Watched : public DurableFixture {
 public:
  std::size_t listings() const { return faults.paths_of(FsOperation::list_directory).size(); }

  WatchedBackupNames memory{dir};
  DurablePorts watched{faults, uuids, nullptr, &memory};
};

struct Planted {
  std::string name;
  long modified_s;  // 0: a directory of that name
};

struct ChoiceCase {
  std::string description;
  std::vector<Planted> planted;
  std::string restored;  // the planted name whose content ends under the file; empty: none
};

// Each case is recovered once through a listing and once through a watch that learnt the folder
// before the backups were planted: both must restore the same backup and leave the same rest.
TEST_F(Watched, ChoosesTheSameLegacyBackupAsAListing) {
  if (auto why = testing::no_trusted_watch_at(dir)) GTEST_SKIP() << *why;
  const std::vector<ChoiceCase> cases = {
      {"latest time wins", {{".batch_ledger.one.bak", 3000}, {".batch_ledger.two.bak", 2000}}, ".batch_ledger.one.bak"},
      {"equal times: greatest name",
       {{".batch_ledger.b.bak", 5000}, {".batch_ledger.c.bak", 5000}, {".batch_ledger.a.bak", 5000}},
       ".batch_ledger.c.bak"},
      {"replace backup first", {{".batch_ledger.replace.bak", 1000}, {".batch_ledger.x.bak", 9000}},
       ".batch_ledger.replace.bak"},
      {"no directory, no other kind, no file's own backup",
       {{".batch_ledger.dir.bak", 0}, {".batch_ledger_csv.x.bak", 9000}, {".batch_ledger.a.json.commit.bak", 9000}},
       ""},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.description);
    std::vector<std::vector<std::string>> left;
    for (const bool use_watch : {false, true}) {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directory(dir);
      WatchedBackupNames fresh{dir};
      const DurablePorts ports_used{faults, uuids, nullptr, use_watch ? &fresh : nullptr};
      ASSERT_TRUE(recover_interrupted_commit(ports_used, target, kKind));  // learns the empty folder
      for (const Planted& p : c.planted) {
        if (p.modified_s == 0) {
          std::filesystem::create_directory(dir / p.name);
        } else {
          write_file(dir / p.name, p.name);
          set_modified(dir / p.name, p.modified_s);
        }
      }
      faults.clear_log();
      ASSERT_TRUE(recover_interrupted_commit(ports_used, target, kKind));
      if (use_watch) EXPECT_EQ(listings(), 0u);
      if (c.restored.empty()) {
        EXPECT_FALSE(read_file(target));
      } else {
        EXPECT_EQ(read_file(target), c.restored);
      }
      left.push_back(list_names(dir));
    }
    EXPECT_EQ(left[0], left[1]);
  }
}

TEST_F(Watched, ABackupPlantedBetweenOperationsOrAtOnceAfterOneIsRestored) {
  if (auto why = testing::no_trusted_watch_at(dir)) GTEST_SKIP() << *why;
  // Learnt while the file is committed and removed, as the commit journal is between runs.
  ASSERT_TRUE(commit_file_durably(watched, target, "committed", kKind));
  ASSERT_TRUE(remove_file_durably(watched, target, kKind));
  write_file(dir / ".batch_ledger.planted.bak", "planted after the removal");
  faults.clear_log();
  ASSERT_TRUE(recover_interrupted_commit(watched, target, kKind));
  EXPECT_EQ(read_file(target), "planted after the removal");
  EXPECT_EQ(listings(), 0u);

  ASSERT_TRUE(remove_file_durably(watched, target, kKind));
  EXPECT_FALSE(read_file(target));
  EXPECT_TRUE(backups().empty());
  ASSERT_TRUE(recover_interrupted_commit(watched, target, kKind));
  write_file(dir / ".batch_ledger.second.bak", "planted at once");
  ASSERT_TRUE(recover_interrupted_commit(watched, target, kKind));
  EXPECT_EQ(read_file(target), "planted at once");
  EXPECT_EQ(listings(), 0u);
}

TEST_F(Watched, ARemovalDeletesEveryLegacyBackupTheWatchKnows) {
  ASSERT_TRUE(recover_interrupted_commit(watched, target, kKind));
  write_file(target, "current");
  write_file(dir / ".batch_ledger.one.bak", "one");
  write_file(dir / ".batch_ledger.two.bak", "two");
  ASSERT_TRUE(remove_file_durably(watched, target, kKind));
  EXPECT_TRUE(backups().empty());
  ASSERT_TRUE(recover_interrupted_commit(watched, target, kKind));
  EXPECT_FALSE(read_file(target));
}

TEST_F(Watched, ALostOrMissingWatchListsAgain) {
  if (auto why = testing::no_trusted_watch_at(dir)) GTEST_SKIP() << *why;
  struct LostCase {
    std::string description;
    bool before_learning;  // the faults are set before the first question, else after it
    std::vector<FaultRule> faults;
    std::size_t later_listings;  // of a question after the one that met the loss
  };
  const std::vector<LostCase> cases = {
      {"the look at the changes fails", false, {{FsOperation::directory_changes, "", 1}}, 0},
      {"no watch can be taken", true,
       {{FsOperation::watch_directory, "", 1, FaultAction::fail, io_error_from_errno(EOPNOTSUPP)},
        {FsOperation::watch_directory, "", 2, FaultAction::fail, io_error_from_errno(EOPNOTSUPP)},
        {FsOperation::watch_directory, "", 3, FaultAction::fail, io_error_from_errno(EOPNOTSUPP)}},
       1},
  };
  for (const LostCase& c : cases) {
    SCOPED_TRACE(c.description);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    WatchedBackupNames fresh{dir};
    FaultInjectingFileSystem lossy{posix};
    const DurablePorts ports_used{lossy, uuids, nullptr, &fresh};
    const auto add_faults = [&] {
      for (const FaultRule& rule : c.faults) lossy.add_fault(rule);
    };
    if (c.before_learning) add_faults();
    ASSERT_TRUE(recover_interrupted_commit(ports_used, target, kKind));
    if (!c.before_learning) add_faults();
    write_file(dir / ".batch_ledger.planted.bak", "planted");
    lossy.clear_log();
    ASSERT_TRUE(recover_interrupted_commit(ports_used, target, kKind));
    EXPECT_EQ(read_file(target), "planted");
    EXPECT_EQ(lossy.paths_of(FsOperation::list_directory).size(), 1u);
    std::filesystem::remove(target);
    write_file(dir / ".batch_ledger.again.bak", "again");
    lossy.clear_log();
    ASSERT_TRUE(recover_interrupted_commit(ports_used, target, kKind));
    EXPECT_EQ(read_file(target), "again");
    EXPECT_EQ(lossy.paths_of(FsOperation::list_directory).size(), c.later_listings);
  }
}

// The folder's watch hears nothing: a backup planted stands for one a server, another machine
// or a lower layer left. Only where the type says the watch would have heard it may the memory
// answer.
TEST_F(Watched, AFolderWhoseChangesGoUnheardIsListedAtEveryQuestion) {
  struct TypeCase {
    std::string description;
    std::expected<std::uint32_t, IoError> type;
    bool lists;  // at every question, else once to learn the folder
  };
  const std::vector<TypeCase> cases = {
      {"NFS", NFS_SUPER_MAGIC, true},
      {"FUSE (sshfs, bindfs)", FUSE_SUPER_MAGIC, true},
      {"SMB2", SMB2_SUPER_MAGIC, true},
      {"9p", V9FS_MAGIC, true},
      {"a type that cannot be told", std::unexpected(io_error_from_errno(EIO)), true},
      {"ext4", EXT4_SUPER_MAGIC, false},
      {"tmpfs", TMPFS_MAGIC, false},
      {"overlayfs", OVERLAYFS_SUPER_MAGIC, true},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.description);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    ReportedTypeFileSystem mount{posix, c.type};
    FaultInjectingFileSystem logged{mount};
    WatchedBackupNames fresh{dir};
    const DurablePorts ports_used{logged, uuids, nullptr, &fresh};
    ASSERT_TRUE(recover_interrupted_commit(ports_used, target, kKind));  // learns the empty folder
    for (const std::string planted : {".batch_ledger.planted.bak", ".batch_ledger.x.bak"}) {
      SCOPED_TRACE(planted);
      std::filesystem::remove(target);
      write_file(dir / planted, planted);
      logged.clear_log();
      ASSERT_TRUE(recover_interrupted_commit(ports_used, target, kKind));
      EXPECT_EQ(logged.paths_of(FsOperation::list_directory).size(), c.lists ? 1u : 0u);
      if (c.lists) {
        EXPECT_EQ(read_file(target), planted);
      }
    }
  }
}

TEST_F(Watched, AFolderReplacedUnderItsNameIsListedAgain) {
  ASSERT_TRUE(recover_interrupted_commit(watched, target, kKind));
  std::filesystem::rename(dir, temp_dir.path() / "moved");
  std::filesystem::create_directory(dir);
  write_file(dir / ".batch_ledger.new-folder.bak", "in the new folder");
  faults.clear_log();
  ASSERT_TRUE(recover_interrupted_commit(watched, target, kKind));
  EXPECT_EQ(read_file(target), "in the new folder");
  EXPECT_EQ(listings(), 1u);
}

TEST_F(Watched, AFailedListingIsTheScanFailureAndIsTriedAgain) {
  write_file(dir / ".batch_ledger.old.bak", "old");
  faults.fail_at(FsOperation::list_directory, 1);
  const auto failed = recover_interrupted_commit(watched, target, kKind);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (CommandError{"batch_ledger_replace_failed",
                                          unable("scan interrupted replacement backups", dir), true}));
  ASSERT_TRUE(recover_interrupted_commit(watched, target, kKind));
  EXPECT_EQ(read_file(target), "old");
}

TEST_F(Watched, OtherFoldersAreListed) {
  const Path other = temp_dir.path() / "other" / "batch_ledger.json";
  std::filesystem::create_directory(other.parent_path());
  write_file(other.parent_path() / ".batch_ledger.x.bak", "other folder");
  ASSERT_TRUE(recover_interrupted_commit(watched, other, kKind));
  EXPECT_EQ(read_file(other), "other folder");
  EXPECT_EQ(listings(), 1u);
}

// A power cut brings back what was never flushed, an unlinked backup among them: the watch
// heard nothing of that, so the folder is listed again.
TEST(WatchedPowerCut, ABackupBackAfterAPowerCutIsRestored) {
  CrashModelFileSystem disk;
  SequenceUuidSource uuids;
  const Path dir = "/d";
  const Path target = dir / "batch_ledger.json";
  const Path planted = dir / ".batch_ledger.planted.bak";
  ASSERT_TRUE(disk.mkdir(dir));
  ASSERT_TRUE(disk.sync_directory("/"));
  WatchedBackupNames memory{dir};
  FaultInjectingFileSystem logged{disk};
  const DurablePorts ports{logged, uuids, nullptr, &memory};
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));  // learns the empty folder
  auto file = disk.create_exclusive(planted);
  ASSERT_TRUE(file);
  ASSERT_TRUE(disk.write(*file, "planted"));
  ASSERT_TRUE(disk.fsync(*file));
  ASSERT_TRUE(disk.close(*file));
  ASSERT_TRUE(disk.sync_directory(dir));
  ASSERT_TRUE(disk.unlink(planted));  // not flushed
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  ASSERT_FALSE(disk.stat(target));
  disk.power_cut();
  logged.clear_log();
  ASSERT_TRUE(recover_interrupted_commit(ports, target, kKind));
  EXPECT_EQ(disk.read_file(target), "planted");
  EXPECT_EQ(logged.paths_of(FsOperation::list_directory).size(), 1u);
}

}  // namespace
}  // namespace kestrum::platform::testing
