// The power-cut model itself: what a cut keeps (fsynced data, synced entries) and what it drops,
// so the crash loops over it test the publisher rather than the model.
#include <gtest/gtest.h>

#include "platform/crash_model_file_system.hpp"

namespace kestrum::platform {
namespace {

// Flushing covers the file's data only; the new entry stays unsynced until the caller syncs the
// parent folder. A failed ASSERT here returns from this helper alone, so the calling test runs on.
void create_with(CrashModelFileSystem& fs, const Path& path, std::string_view bytes, bool flush) {
  auto file = fs.create_exclusive(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(fs.write(*file, bytes));
  if (flush) {
    ASSERT_TRUE(fs.fsync(*file));
  }
  ASSERT_TRUE(fs.close(*file));
}

TEST(CrashModel, KeepsOnlyFlushedDataUnderSyncedEntries) {
  CrashModelFileSystem fs;
  ASSERT_TRUE(fs.mkdir("/d"));
  // Makes the entry of /d itself durable, so the cut can only affect what is inside it.
  ASSERT_TRUE(fs.sync_directory("/"));
  create_with(fs, "/d/flushed", "kept", true);
  create_with(fs, "/d/unflushed", "lost", false);
  create_with(fs, "/d/unsynced-entry", "lost", true);
  // Syncs all three entries at once, so from here the files differ only in whether their data was
  // flushed.
  ASSERT_TRUE(fs.sync_directory("/d"));
  ASSERT_TRUE(fs.unlink("/d/unsynced-entry"));  // not synced: comes back
  fs.power_cut();
  EXPECT_EQ(fs.read_file("/d/flushed"), "kept");
  EXPECT_EQ(fs.read_file("/d/unflushed"), "");  // the entry survived, the data did not
  EXPECT_EQ(fs.read_file("/d/unsynced-entry"), "lost");
}

TEST(CrashModel, DropsRenamesAndDirectoriesWhoseFolderWasNotSynced) {
  CrashModelFileSystem fs;
  ASSERT_TRUE(fs.mkdir("/d"));
  ASSERT_TRUE(fs.sync_directory("/"));
  create_with(fs, "/d/old", "old", true);
  create_with(fs, "/d/new", "new", true);
  // Fixes both names as the state to return to: the cut must undo the rename as a whole, bringing
  // /d/new back as well as the old content of /d/old.
  ASSERT_TRUE(fs.sync_directory("/d"));
  ASSERT_TRUE(fs.rename("/d/new", "/d/old"));
  ASSERT_TRUE(fs.mkdir("/d/sub"));
  EXPECT_EQ(fs.read_file("/d/old"), "new");
  fs.power_cut();
  EXPECT_EQ(fs.read_file("/d/old"), "old");
  EXPECT_EQ(fs.read_file("/d/new"), "new");
  EXPECT_FALSE(fs.stat("/d/sub"));
}

TEST(CrashModel, AnUnsyncedDirectoryLosesItsEntriesButNotItself) {
  CrashModelFileSystem fs;
  ASSERT_TRUE(fs.mkdir("/d"));
  ASSERT_TRUE(fs.sync_directory("/"));
  // The data is fsynced, but /d is not synced afterwards, so the file has no durable name and
  // vanishes.
  create_with(fs, "/d/f", "x", true);
  fs.power_cut();
  ASSERT_TRUE(fs.stat("/d"));
  EXPECT_FALSE(fs.stat("/d/f"));
}

TEST(CrashModel, AnswersTheErrorsLinuxGives) {
  CrashModelFileSystem fs;
  create_with(fs, "/f", "x", true);
  EXPECT_EQ(fs.create_exclusive("/f").error().code, EEXIST);
  EXPECT_EQ(fs.create_exclusive("/f/g").error().code, ENOTDIR);
  EXPECT_EQ(fs.read_file("/none").error().code, ENOENT);
  EXPECT_EQ(fs.mkdir("/f").error().code, EEXIST);
  ASSERT_TRUE(fs.mkdir("/d"));
  // An unflushed file under an unsynced entry still counts as content for rmdir while the system
  // runs.
  create_with(fs, "/d/x", "x", false);
  EXPECT_EQ(fs.rmdir("/d").error().code, ENOTEMPTY);
  // Linux answers EISDIR here, where POSIX names EPERM.
  EXPECT_EQ(fs.unlink("/d").error().code, EISDIR);
  EXPECT_EQ(fs.rename("/f", "/d").error().code, EISDIR);
  EXPECT_EQ(fs.sync_directory("/f").error().code, ENOTDIR);
}

}  // namespace
}  // namespace kestrum::platform
