// The port's chunked read, unnamed files, links and advisory locks behave alike on the real
// file system and on the power-cut model, since the Batch claim and the Batch readers are
// tested over both; a directory watch hears of the same changes on both; and what a cut
// keeps of a file named only by `link`. The file-system type is the kernel's own number, and
// the power-cut model's is one whose watches are trusted, as they hear every change made.
#include <gtest/gtest.h>
#include <linux/magic.h>

#include <cerrno>
#include <algorithm>
#include <functional>
#include <memory>

#include "durable_test_support.hpp"
#include "platform/complete_watch.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::platform {
namespace {

// One row per implementation. It holds a factory and not an instance, so SetUp can give each test
// a file system of its own with nothing left over from the test before.
struct PortCase {
  // Becomes the last part of the test's name, so it has to keep to letters, digits and
  // underscores, which is what GoogleTest accepts there.
  const char* name;
  std::function<std::unique_ptr<FileSystem>()> make;
  // True when paths reach the host's disk. It picks the root folder in SetUp and decides whether a
  // test may prepare things with std::filesystem, which the model would not see.
  bool real;
};

// Runs a test body once per PortCase. Bodies build their paths from root_ and work through fs_, so
// the same expectations hold for a temporary folder on disk and for a tree that exists only in the
// model.
class PortTest : public ::testing::TestWithParam<PortCase> {
 protected:
  void SetUp() override {
    fs_ = GetParam().make();
    if (GetParam().real) {
      root_ = temp_.path();
    } else {
      // This path lives inside the model, not on the host, so it has to be made through the port
      // before a test can put anything in it.
      root_ = "/root";
      ASSERT_TRUE(fs_->mkdir(root_));
    }
  }

  // An ASSERT in here returns from this helper alone. The calling test goes on, marked as failed,
  // and its later checks may then fail as a consequence.
  void create_with(const Path& path, std::string_view bytes) {
    auto file = fs_->create_exclusive(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(fs_->write(*file, bytes));
    ASSERT_TRUE(fs_->close(*file));
  }

  // Declared before fs_, so it is destroyed after it: the port is gone before the folder is
  // removed. The model's case makes this folder too but leaves it unused.
  testing::TempDir temp_;
  std::unique_ptr<FileSystem> fs_;
  Path root_;
};

TEST_P(PortTest, AChunkedReadContinuesWhereTheLastEndedAndAnswersZeroAtTheEnd) {
  const std::string bytes(20000, 'x');
  create_with(root_ / "f", bytes + "end");
  auto file = fs_->open(root_ / "f");
  ASSERT_TRUE(file);
  std::string back;
  char buffer[8192];
  std::size_t reads = 0;
  for (;;) {
    // No offset is passed, so the position has to be carried by the open file from one call to the
    // next.
    auto got = fs_->read(*file, buffer);
    ASSERT_TRUE(got);
    if (*got == 0) break;
    ++reads;
    back.append(buffer, *got);
  }
  EXPECT_EQ(back, bytes + "end");
  // 20003 bytes through an 8192-byte buffer come as 8192, 8192 and 3619. The fourth call answers 0
  // and leaves the loop before it is counted.
  EXPECT_EQ(reads, 3u);
  ASSERT_TRUE(fs_->close(*file));
}

TEST_P(PortTest, AGatheredWriteAddsThePartsJoinedAfterWhatWasWrittenBefore) {
  // More parts than one system call takes, empty ones among them, and parts of every size.
  std::vector<std::string> texts;
  // Lengths run from 0 to 299 and the letter changes with i, so a part that is dropped, repeated
  // or out of order shows in the comparison. For example, i = 1 gives "b", i = 2 gives "cc", and i
  // = 7 gives an empty part.
  for (int i = 0; i < 3000; ++i) texts.push_back(i % 7 == 0 ? std::string() : std::string(i % 300, char('a' + i % 26)));
  // The 3001st part is 3 MiB, far larger than those before it. With Linux's limit of 1024 buffers
  // per writev, the whole list needs at least three such calls.
  texts.push_back(std::string(3 << 20, 'z'));
  // These views point into the strings of texts, which must not be changed or moved until the
  // gathered write is done.
  std::vector<std::string_view> parts(texts.begin(), texts.end());
  std::string joined = "head";
  for (const auto& text : texts) joined += text;

  auto file = fs_->create_exclusive(root_ / "f");
  ASSERT_TRUE(file);
  // Puts the file's position at 4, so a gathered write that started from offset 0 would overwrite
  // "head" and be noticed.
  ASSERT_TRUE(fs_->write(*file, "head"));
  ASSERT_TRUE(fs_->write_gathered(*file, parts));
  // An empty list is a success that adds nothing, not an error.
  ASSERT_TRUE(fs_->write_gathered(*file, {}));
  ASSERT_TRUE(fs_->close(*file));
  EXPECT_EQ(fs_->read_file(root_ / "f"), joined);
}

TEST_P(PortTest, AnUnnamedFileAppearsOnlyWhenLinkedAndALinkNeverReplacesAName) {
  auto file = fs_->create_unnamed(root_);
  ASSERT_TRUE(file) << file.error().message;
  ASSERT_TRUE(fs_->write(*file, "claim"));
  // Taken while the file is open and already holds data, so an implementation that used a visible
  // temporary name would be found out here.
  auto listed = fs_->list_directory(root_);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());

  create_with(root_ / "taken", "other");
  EXPECT_EQ(fs_->link(*file, root_ / "taken").error().code, EEXIST);
  EXPECT_EQ(fs_->read_file(root_ / "taken"), "other");
  // The refused link must leave the handle usable: the same open file is now given a free name.
  ASSERT_TRUE(fs_->link(*file, root_ / "named"));
  EXPECT_EQ(fs_->read_file(root_ / "named"), "claim");

  auto opened = fs_->fstat(*file);
  auto named = fs_->lstat(root_ / "named");
  auto other = fs_->lstat(root_ / "taken");
  ASSERT_TRUE(opened && named && other);
  // An inode number is unique only within its device, so identity is compared as the pair. The
  // open handle and the new name must agree, while "taken" must still be a different file.
  EXPECT_EQ(std::pair(opened->device, opened->inode), std::pair(named->device, named->inode));
  EXPECT_NE(std::pair(opened->device, opened->inode), std::pair(other->device, other->inode));
  ASSERT_TRUE(fs_->close(*file));
}

TEST_P(PortTest, AnUnnamedFileThatIsClosedLeavesNothing) {
  auto file = fs_->create_unnamed(root_);
  ASSERT_TRUE(file);
  ASSERT_TRUE(fs_->close(*file));
  auto listed = fs_->list_directory(root_);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  // The folder has to exist even though no entry would appear in it.
  EXPECT_EQ(fs_->create_unnamed(root_ / "missing").error().code, ENOENT);
}

// A type the listing gives is the one lstat gives, so a caller may take it in lstat's place.
TEST_P(PortTest, AListedTypeIsTheTypeOfTheNameItself) {
  create_with(root_ / "file", "x");
  ASSERT_TRUE(fs_->mkdir(root_ / "folder"));
  // Made directly on disk, hence for the real case alone. It points at a folder, so a listing that
  // followed links would report a directory where lstat reports a link.
  if (GetParam().real) std::filesystem::create_directory_symlink(root_ / "folder", root_ / "link");
  auto listed = fs_->list_directory(root_);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), GetParam().real ? 3u : 2u);
  for (const DirectoryEntry& entry : *listed) {
    // The type is optional, as some file systems do not report one with the listing. Such entries
    // have nothing to compare and are passed over.
    if (!entry.type) continue;
    auto status = fs_->lstat(root_ / entry.name);
    ASSERT_TRUE(status) << entry.name;
    EXPECT_EQ(*entry.type, status->type) << entry.name;
  }
}

TEST_P(PortTest, TheLockOfAFileIsExclusiveBetweenOpeningsUntilItsHolderCloses) {
  create_with(root_ / "lock", "");
  auto first = fs_->open(root_ / "lock");
  auto second = fs_->open(root_ / "lock");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(fs_->flock(*first));
  EXPECT_TRUE(fs_->flock(*first)) << "taking it again through the same opening";
  // The second opening is refused at once instead of waiting, although it belongs to the same
  // process: the lock goes with the opening, not with the process or the path.
  EXPECT_EQ(fs_->flock(*second).error().code, EWOULDBLOCK);
  // There is no explicit unlock. Closing the holder is what lets the second opening take the lock
  // next.
  ASSERT_TRUE(fs_->close(*first));
  EXPECT_TRUE(fs_->flock(*second));
  ASSERT_TRUE(fs_->close(*second));
}


// The entries a watch named since the last look, each once, in name order.
std::vector<std::string> names_of(const DirectoryChanges& changes) {
  std::vector<std::string> names = changes.names;
  std::ranges::sort(names);
  // std::unique removes only neighbouring repeats, so the sort has to come first: b, a, b becomes
  // a, b, b and then a, b. One change may be reported more than once, and the tests do not depend
  // on how often.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

TEST_P(PortTest, AWatchNamesEveryEntryChangedAndIsLostWithItsDirectory) {
  const Path watched = root_ / "w";
  ASSERT_TRUE(fs_->mkdir(watched));
  ASSERT_TRUE(fs_->mkdir(watched / "sub"));
  auto watch = fs_->watch_directory(watched);
  ASSERT_TRUE(watch) << watch.error().message;
  // A first look before any step shows that "sub", made before the watch began, is not reported as
  // a change.
  auto quiet = (*watch)->take_changes();
  ASSERT_TRUE(quiet);
  EXPECT_TRUE(quiet->names.empty());
  EXPECT_FALSE(quiet->lost);

  struct Step {
    const char* change;
    std::function<void()> make;
    std::vector<std::string> named;
  };
  // The steps build on one another and must stay in this order: "a" becomes "b", which is removed
  // later, and "f" leaves for root_ and comes back over "g". An entry's list holds names inside
  // the watched folder alone, so moving "f" out names "f" once and nothing of its destination.
  const Step steps[] = {
      {"a folder made", [&] { ASSERT_TRUE(fs_->mkdir(watched / "a")); }, {"a"}},
      {"a file made", [&] { create_with(watched / "f", "x"); }, {"f"}},
      {"a folder renamed", [&] { ASSERT_TRUE(fs_->rename(watched / "a", watched / "b")); }, {"a", "b"}},
      {"a file moved out", [&] { ASSERT_TRUE(fs_->rename(watched / "f", root_ / "f")); }, {"f"}},
      {"a file moved in over another", [&] {
         create_with(watched / "g", "y");
         ASSERT_TRUE(fs_->rename(root_ / "f", watched / "g"));
       }, {"g"}},
      {"a file removed", [&] { ASSERT_TRUE(fs_->unlink(watched / "g")); }, {"g"}},
      {"a folder removed", [&] { ASSERT_TRUE(fs_->rmdir(watched / "b")); }, {"b"}},
      {"a change one level down", [&] { ASSERT_TRUE(fs_->mkdir(watched / "sub" / "inner")); }, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.make();
    // Taking the changes also clears them, so each step is compared with its own names and not
    // with those of earlier steps.
    auto changes = (*watch)->take_changes();
    ASSERT_TRUE(changes) << changes.error().message;
    EXPECT_EQ(names_of(*changes), step.named);
    EXPECT_FALSE(changes->lost);
  }

  // Renaming the watched folder itself ends the watch's usefulness: its path no longer leads to
  // what is being watched. That is told through the lost flag of a successful answer, not as an
  // error.
  ASSERT_TRUE(fs_->rename(watched, root_ / "elsewhere"));
  auto moved = (*watch)->take_changes();
  ASSERT_TRUE(moved);
  EXPECT_TRUE(moved->lost);
  EXPECT_EQ(fs_->watch_directory(watched).error().code, ENOENT);
}

TEST_P(PortTest, FilesFlushedTogetherAreAllFlushedAndTheFirstFailureInOrderIsNamed) {
  std::vector<FileHandle> files;
  for (const char* name : {"a", "b", "c"}) {
    auto file = fs_->create_exclusive(root_ / name);
    ASSERT_TRUE(file);
    ASSERT_TRUE(fs_->write(*file, name));
    files.push_back(*file);
  }
  EXPECT_TRUE(fs_->fsync_together(files));
  // With nothing to flush the call succeeds.
  EXPECT_TRUE(fs_->fsync_together({}));
  // Two handles that name no open file: the earlier one is answered, whatever finished first.
  const std::vector<FileHandle> with_bad = {files[0], FileHandle{-7}, FileHandle{-9}};
  const auto failed = fs_->fsync_together(with_bad);
  ASSERT_FALSE(failed);
  // The index is the position in the list passed in: 0 is a good file, 1 is handle -7 and 2 is
  // handle -9. Both bad ones fail, and 1 must be answered even if 2 failed sooner.
  EXPECT_EQ(failed.error().index, 1u);
  EXPECT_EQ(failed.error().error.code, EBADF);
  for (const FileHandle file : files) ASSERT_TRUE(fs_->close(file));
}

// Every TEST_P above runs once with each of these rows. A new implementation of the port is
// covered by adding a row here.
INSTANTIATE_TEST_SUITE_P(
    BothImplementations, PortTest,
    ::testing::Values(PortCase{"posix", [] { return std::make_unique<PosixFileSystem>(); }, true},
                      PortCase{"crash_model", [] { return std::make_unique<CrashModelFileSystem>(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaultInjectingPort, AGatheredWriteIsOneWriteCallAndFailsAsOne) {
  testing::TempDir temp;
  PosixFileSystem posix;
  FaultInjectingFileSystem faults(posix);
  const std::vector<std::string_view> parts = {"one ", "two ", "three"};
  auto file = faults.create_exclusive(temp.path() / "f");
  ASSERT_TRUE(file);
  ASSERT_TRUE(faults.write_gathered(*file, parts));
  faults.fail_at(FsOperation::write, 1);  // counted from here on
  // No error number was given to fail_at, so the default, EIO, is answered.
  EXPECT_EQ(faults.write_gathered(*file, parts).error().code, EIO);
  ASSERT_TRUE(faults.close(*file));
  // Two calls of three parts each count as two writes, not six, and the refused call is counted as
  // well.
  EXPECT_EQ(faults.paths_of(FsOperation::write).size(), 2u);
  // The text stands there once, so the refused call wrote none of its parts.
  EXPECT_EQ(testing::read_file(temp.path() / "f"), "one two three");
}

TEST(FaultInjectingPort, ServesConcurrentCallsOnlyWhenAskedAndItsInnerPortDoes) {
  PosixFileSystem posix;
  FaultInjectingFileSystem faults(posix);
  EXPECT_TRUE(posix.serves_concurrent_calls());
  EXPECT_FALSE(faults.serves_concurrent_calls());
  // Asking is one of two conditions. Over the real port it is enough, while over the model below
  // the answer stays false because the model itself does not serve concurrent calls.
  faults.serve_concurrent_calls(true);
  EXPECT_TRUE(faults.serves_concurrent_calls());
  CrashModelFileSystem model;
  FaultInjectingFileSystem over_model(model);
  over_model.serve_concurrent_calls(true);
  EXPECT_FALSE(over_model.serves_concurrent_calls());
}

TEST(FaultInjectingPort, TakingAWatchsChangesIsACallThatCanFail) {
  testing::TempDir temp;
  PosixFileSystem posix;
  FaultInjectingFileSystem faults(posix);
  auto watch = faults.watch_directory(temp.path());
  ASSERT_TRUE(watch);
  faults.fail_at(FsOperation::directory_changes, 1);
  EXPECT_EQ((*watch)->take_changes().error().code, 5);
  // Made through the inner port, so it adds nothing to the fault port's log. The watch must still
  // hear it after its failed look.
  ASSERT_TRUE(posix.mkdir(temp.path() / "a"));
  EXPECT_EQ((*watch)->take_changes().value().names, std::vector<std::string>{"a"});
  faults.fail_at(FsOperation::watch_directory, 1);
  EXPECT_FALSE(faults.watch_directory(temp.path()));
  const auto log = faults.log();
  // The refused look and the one that succeeded. The watch goes on logging through the fault port
  // that created it.
  EXPECT_EQ(std::ranges::count(log, FsOperation::directory_changes, &OperationRecord::operation), 2);
}

TEST(PosixPort, TheFileSystemTypeIsTheKernelsNumberForTheNamedFolder) {
  PosixFileSystem posix;
  EXPECT_EQ(posix.file_system_type("/proc"), PROC_SUPER_MAGIC);
  EXPECT_EQ(posix.file_system_type("/proc/self"), PROC_SUPER_MAGIC);  // the link followed
  EXPECT_EQ(posix.file_system_type("/no/such/folder").error().code, ENOENT);
}

TEST(FaultInjectingPort, AskingTheFileSystemTypeIsACallThatCanFail) {
  PosixFileSystem posix;
  FaultInjectingFileSystem faults(posix);
  EXPECT_EQ(faults.file_system_type("/proc"), PROC_SUPER_MAGIC);
  faults.fail_at(FsOperation::file_system_type, 1);
  EXPECT_EQ(faults.file_system_type("/proc").error().code, EIO);
  // The refused question is logged like the answered one, hence the same path twice.
  EXPECT_EQ(faults.paths_of(FsOperation::file_system_type), (std::vector<Path>{"/proc", "/proc"}));
}

TEST(CrashModelPort, ItsFileSystemTypeIsOneWhoseWatchesAreTrusted) {
  CrashModelFileSystem fs;
  ASSERT_TRUE(fs.mkdir("/d"));
  auto type = fs.file_system_type("/d");
  ASSERT_TRUE(type);
  EXPECT_TRUE(watch_hears_every_change(*type));
  EXPECT_TRUE(watch_if_complete(fs, "/d"));
  EXPECT_EQ(fs.file_system_type("/e").error().code, ENOENT);
}

TEST(CrashModelPort, APowerCutLosesEveryWatch) {
  CrashModelFileSystem fs;
  ASSERT_TRUE(fs.mkdir("/d"));
  auto watch = fs.watch_directory("/d");
  ASSERT_TRUE(watch);
  fs.power_cut();
  // The watch object outlives the cut and still answers. Its holder learns of the loss from the
  // flag and has to start a new watch.
  EXPECT_TRUE((*watch)->take_changes().value().lost);
}

TEST(CrashModelPort, ALinkedFileSurvivesACutOnlyWithItsDataFlushedAndItsFolderSynced) {
  CrashModelFileSystem fs;
  ASSERT_TRUE(fs.mkdir("/d"));
  // Makes "/d" itself last through the cut. Otherwise the missing claim could be due to a missing
  // folder, and the second pass would have nowhere to create its file.
  ASSERT_TRUE(fs.sync_directory("/"));
  // The unsynced pass comes first because its claim is gone after the cut. In the other order the
  // name would still be there and the second link would fail with EEXIST.
  for (bool synced : {false, true}) {
    SCOPED_TRACE(synced ? "folder synced" : "folder not synced");
    auto file = fs.create_unnamed("/d");
    ASSERT_TRUE(file);
    ASSERT_TRUE(fs.write(*file, "whole"));
    // Flushed in both passes, so the folder's sync is the only difference between them.
    ASSERT_TRUE(fs.fsync(*file));
    ASSERT_TRUE(fs.link(*file, "/d/claim"));
    if (synced) ASSERT_TRUE(fs.sync_directory("/d"));
    fs.power_cut();
    if (synced) {
      EXPECT_EQ(fs.read_file("/d/claim"), "whole");
    } else {
      EXPECT_EQ(fs.read_file("/d/claim").error().code, ENOENT);
    }
  }
}

TEST(CrashModelPort, ACutReleasesEveryLock) {
  CrashModelFileSystem fs;
  auto made = fs.create_exclusive("/lock");
  ASSERT_TRUE(made);
  // Keeps the name "/lock" across the cut, so that the open below can succeed and the lock can be
  // tried at all.
  ASSERT_TRUE(fs.sync_directory("/"));
  ASSERT_TRUE(fs.flock(*made));
  fs.power_cut();
  auto reopened = fs.open("/lock");
  ASSERT_TRUE(reopened);
  // The first handle was not closed, so a lock that outlived the cut would make this answer
  // EWOULDBLOCK.
  EXPECT_TRUE(fs.flock(*reopened));
}

TEST(FaultPortLog, TheNewCallsAreLoggedWithTheFileTheyConcern) {
  testing::TempDir temp;
  PosixFileSystem posix;
  FaultInjectingFileSystem faults(posix);
  faults.fail_at(FsOperation::link, 1, EPERM);
  auto file = faults.create_unnamed(temp.path());
  ASSERT_TRUE(file);
  EXPECT_EQ(faults.link(*file, temp.path() / "x").error().code, EPERM);
  // The rule has fired once and is spent, so the same link now goes through and gives the file its
  // name.
  ASSERT_TRUE(faults.link(*file, temp.path() / "x"));
  ASSERT_TRUE(faults.flock(*file));
  char buffer[4];
  ASSERT_TRUE(faults.fstat(*file));
  ASSERT_TRUE(faults.close(*file));
  auto reopened = faults.open(temp.path() / "x");
  ASSERT_TRUE(reopened);
  EXPECT_EQ(faults.read(*reopened, buffer), 0u);
  ASSERT_TRUE(faults.close(*reopened));
  // The handle came from create_unnamed, yet its lock is logged under "x": the log uses the name
  // given by the successful link. The creation itself is logged with the folder, as there was no
  // name then.
  EXPECT_EQ(faults.paths_of(FsOperation::flock), std::vector<Path>{temp.path() / "x"});
  EXPECT_EQ(faults.paths_of(FsOperation::read), std::vector<Path>{temp.path() / "x"});
  EXPECT_EQ(faults.paths_of(FsOperation::create_unnamed), std::vector<Path>{temp.path()});
}

// Flushed together, the files are still what a power cut keeps; through a fault port each is one
// logged fsync, and a stop lands between two flushes, so the one before it is on disk.
TEST(FlushTogether, KeepsTheFlushedFilesAcrossAPowerCutAndStopsBetweenTwoFlushes) {
  CrashModelFileSystem disk;
  ASSERT_TRUE(disk.mkdir("/d"));
  ASSERT_TRUE(disk.sync_directory("/"));
  FaultInjectingFileSystem faults(disk);
  std::vector<FileHandle> files;
  for (const char* name : {"/d/a", "/d/b"}) {
    auto file = faults.create_exclusive(name);
    ASSERT_TRUE(file);
    // Each file's content is its own path, which tells the two apart when they are read back.
    ASSERT_TRUE(faults.write(*file, name));
    files.push_back(*file);
  }
  // Lets the first flush reach the model and refuses the second, as well as every call through the
  // fault port after it.
  faults.stop_at(FsOperation::fsync, 2);
  const auto stopped = faults.fsync_together(files);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().index, 1u);
  EXPECT_EQ(faults.paths_of(FsOperation::fsync), (std::vector<Path>{"/d/a", "/d/b"}));
  // Goes straight to the model because the stopped fault port would refuse it. With both names
  // made durable, only the files' data is left to differ after the cut.
  ASSERT_TRUE(disk.sync_directory("/d"));
  disk.power_cut();
  EXPECT_EQ(disk.read_file("/d/a"), "/d/a");
  // The name was synced but the data was not, so the file is there and empty instead of missing.
  EXPECT_EQ(disk.read_file("/d/b"), "");
}

}  // namespace
}  // namespace kestrum::platform
