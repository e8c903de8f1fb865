// Durable directories: what is created and flushed in which order, the refusals, every failed
// step with its exact code and message, and the removal of a tree with the parent's flush.
#include "durable_fixture.hpp"

namespace kestrum::platform::testing {
namespace {

// Runs create_directory_durably and remove_directory_durably on a real temporary folder, through a
// wrapper that logs each call and can make a chosen one fail. The tests then compare three things:
// the logged folder flushes with their order, the exact error value, and the tree left on disk.
// Most tests use the fixture's own wrapper. The tests driven by a table build a new wrapper per
// row over the same real file system, so that the fault counts start again at one. Members are
// initialised in the order of their declaration, so temp_dir must stay above the path taken from
// it, and posix above the wrapper built on it.
class Directory : public ::testing::Test {
 protected:
  TempDir temp_dir;
  Path e = temp_dir.path();
  PosixFileSystem posix;
  FaultInjectingFileSystem faults{posix};
};

// The new requested folder itself is empty: its writer flushes what it puts there.
TEST_F(Directory, CreatesMissingAncestorsAndFlushesTheFolderOfEachNewEntryBottomUp) {
  const Path c = e / "a" / "b" / "c";
  ASSERT_TRUE(create_directory_durably(faults, c, "workflow_operation"));
  EXPECT_TRUE(std::filesystem::is_directory(c));
  // The entry of c lies in b, that of b in a, and that of a in the temporary folder, so three new
  // folders need three flushes, deepest first. The folder c itself is not in the list.
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), (std::vector<Path>{e / "a" / "b", e / "a", e}));
}

// A folder made durable by these ports flushes nothing the next time; one removed through
// them, or replaced behind their back, is flushed again.
TEST_F(Directory, AFolderTheMemoryHoldsIsNotFlushedAgain) {
  SequenceUuidSource uuids;
  DurableDirectories memory;
  // These ports carry a pointer to the memory, so successive calls share it. The other tests pass
  // the bare file system, and there a repeated call flushes again.
  const DurablePorts ports{faults, uuids, &memory};
  const Path op = e / "ops" / "op";
  ASSERT_TRUE(create_directory_durably(ports, op, "workflow_operation"));
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), (std::vector<Path>{e / "ops", e}));
  faults.clear_log();
  ASSERT_TRUE(create_directory_durably(ports, op, "workflow_operation"));
  ASSERT_TRUE(commit_file_durably(ports, op / "operation.json", "x", "workflow_operation_intent"));
  // The second creation adds no flush. The single entry comes from the commit, which puts a new
  // file into op.
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), (std::vector<Path>{op}));
  EXPECT_EQ(faults.paths_of(FsOperation::fsync).size(), 2u);

  // The removal names the parent of op, yet op must be forgotten with it. The tree is then made
  // again without the ports, so a memory that kept op would skip the flushes expected below. The
  // log is cleared after the removal, which flushes a folder too.
  ASSERT_TRUE(remove_directory_durably(ports, e / "ops", "workflow_operation"));
  std::filesystem::create_directories(op);
  faults.clear_log();
  ASSERT_TRUE(create_directory_durably(ports, op, "workflow_operation"));
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), (std::vector<Path>{op, e / "ops"}));

  // The path stays the same while the directory behind it changes, so remembering the path alone
  // is not enough. Moving the old directory instead of deleting it keeps it alive, so the new one
  // cannot be given the same inode.
  std::filesystem::rename(op, e / "ops" / "moved");
  std::filesystem::create_directories(op);
  faults.clear_log();
  ASSERT_TRUE(create_directory_durably(ports, op, "workflow_operation"));
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), (std::vector<Path>{op, e / "ops"}));
}

TEST_F(Directory, AnExistingDirectoryIsFlushedWithItsParent) {
  std::filesystem::create_directory(e / "root");
  // With the trailing slash, parent_path() would give the folder itself instead of the folder
  // above it. The expected flushes name "root" without the slash and then its real parent, so the
  // slash has to be dropped first.
  ASSERT_TRUE(create_directory_durably(faults, e / "root/", "recipes_root"));
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), (std::vector<Path>{e / "root", e}));
  EXPECT_TRUE(faults.paths_of(FsOperation::mkdir).empty());
}

TEST_F(Directory, ALinkToADirectoryCountsAsADirectory) {
  std::filesystem::create_directory(e / "real");
  std::filesystem::create_directory_symlink(e / "real", e / "link");
  // The ancestor check has to follow the link. Judged by the link itself, "link" would be no
  // directory and the call would be refused.
  ASSERT_TRUE(create_directory_durably(faults, e / "link" / "sub", "batches_root"));
  EXPECT_TRUE(std::filesystem::is_directory(e / "real" / "sub"));
}

TEST_F(Directory, RefusesAPathThatNamesAFile) {
  write_file(e / "file", "x");
  // The second path lies two levels below the file. The answer must still name the file, the place
  // where the ancestry breaks, and not the longer path that was asked for.
  for (const Path& requested : {e / "file", e / "file" / "sub" / "deeper"}) {
    const auto result = create_directory_durably(faults, requested, "app_data_root");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (CommandError{"app_data_root_directory_invalid",
                                            "Durable directory path '" + (e / "file").string() + "' is not a directory.",
                                            true}));
  }
  EXPECT_TRUE(faults.paths_of(FsOperation::mkdir).empty());
}

TEST_F(Directory, RefusesAPathWithoutExistingAncestor) {
  // The path is relative, so the walk upwards runs out of parents without reaching a root. This
  // counts on the working directory of the test having no entry called "relative".
  const auto result = create_directory_durably(faults, "relative/never/there", "historical_archives");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (CommandError{"historical_archives_path_invalid",
                                          "Durable directory 'relative/never/there' has no existing ancestor.", false}));
}

TEST_F(Directory, EveryFailedCreationStepNamesItsPath) {
  const Path c = e / "a" / "b";
  struct Row {
    const char* name;
    FsOperation operation;
    // Counts only calls of the row's own operation, starting at one.
    int nth;
    std::string step;
    Path named;
    bool existing;  // the requested directory exists already
  };
  // The counts follow the order of the walk. Inspection goes upwards from a/b, so the second stat
  // is on a. Creation goes downwards, so the second mkdir is on a/b. Flushes go upwards: for new
  // folders first a and then the temporary folder, for an existing a/b first itself and then a. A
  // change in any of these orders moves the failure to another path.
  const Row rows[] = {
      {"inspect", FsOperation::stat, 2, "inspect output directory ancestry", e / "a", false},
      {"create", FsOperation::mkdir, 2, "create output directory", c, false},
      {"sync created ancestor", FsOperation::sync_directory, 1, "sync created output directory", e / "a", false},
      {"sync existing ancestor", FsOperation::sync_directory, 2, "sync existing output directory ancestor", e, false},
      {"sync existing itself", FsOperation::sync_directory, 1, "sync existing output directory ancestor", c, true},
      {"sync parent", FsOperation::sync_directory, 2, "sync output directory parent", e / "a", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row leaves the tree at a different stage, so it is removed before the next one starts.
    std::filesystem::remove_all(e / "a");
    if (row.existing) std::filesystem::create_directories(c);
    FaultInjectingFileSystem injected(posix);
    // 13 is EACCES and 5 is EIO; the expected message below picks its text by the same condition,
    // so the two must change together.
    injected.fail_at(row.operation, row.nth, row.operation == FsOperation::stat ? 13 : 5);
    const auto result = create_directory_durably(injected, c, "workflow_root");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              (CommandError{"workflow_root_replace_failed",
                            unable(row.step, row.named, row.operation == FsOperation::stat ? kEacces : kEio), true}));
  }
}

TEST_F(Directory, ARepeatedCreationAfterAFailedFlushFlushesAgain) {
  faults.fail_at(FsOperation::sync_directory, 1);
  // The folder is created and only the flush of its parent fails, so the folder stays on disk. The
  // next call finds it there and must not take its presence as proof that its entry is durable.
  ASSERT_FALSE(create_directory_durably(faults, e / "x", "workflow_root"));
  faults.clear_log();
  ASSERT_TRUE(create_directory_durably(faults, e / "x", "workflow_root"));
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), (std::vector<Path>{e / "x", e}));
}

TEST_F(Directory, RemovesATreeWithoutFollowingLinksAndFlushesTheParent) {
  const Path r = e / "op";
  std::filesystem::create_directories(r / "sub" / "deeper");
  write_file(r / "operation.json", "x");
  write_file(r / "sub" / "deeper" / "f", "y");
  std::filesystem::create_directory(e / "kept");
  write_file(e / "kept" / "precious", "z");
  // The link is the bait: a removal that descended through it would delete "precious" outside the
  // tree.
  std::filesystem::create_directory_symlink(e / "kept", r / "link");
  ASSERT_TRUE(remove_directory_durably(faults, r, "workflow_operation"));
  EXPECT_FALSE(std::filesystem::exists(r));
  EXPECT_EQ(read_file(e / "kept" / "precious"), "z");
  // The subfolders are not flushed, because their entries vanish with the tree; only the entry of
  // "op" in its parent matters.
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), std::vector<Path>{e});
}

TEST_F(Directory, RemovingAMissingDirectoryStillFlushesTheParent) {
  // An absent folder may be the result of an earlier removal that failed at its flush, so success
  // still requires the flush.
  ASSERT_TRUE(remove_directory_durably(faults, e / "gone", "batch_initialization"));
  EXPECT_EQ(faults.paths_of(FsOperation::sync_directory), std::vector<Path>{e});
}

TEST_F(Directory, RemovalRefusals) {
  // For "/" parent_path() returns "/" again and not an empty path, so a check for an empty parent
  // would not catch this case.
  const auto no_parent = remove_directory_durably(faults, "/", "workflow_operation");
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error(),
            (CommandError{"workflow_operation_path_invalid", "Output '/' has no parent directory.", false}));

  std::filesystem::create_directories(e / "op" / "sub");
  struct Row {
    FsOperation operation;
    int nth;
    std::string step;
    Path named;
  };
  // The first rmdir falls on "sub", since "op" cannot go while it has an entry. The message names
  // "op" all the same: removal errors carry the requested folder. Only the flush has its own step
  // text and names the parent.
  const Row rows[] = {
      {FsOperation::lstat, 1, "remove directory", e / "op"},
      {FsOperation::list_directory, 1, "remove directory", e / "op"},
      {FsOperation::rmdir, 1, "remove directory", e / "op"},
      {FsOperation::sync_directory, 1, "sync removed directory parent", e},
  };
  for (const Row& row : rows) {
    // The flush row fails after the tree is gone, and other rows may have taken part of it, so the
    // tree is completed before each row.
    std::filesystem::create_directories(e / "op" / "sub");
    FaultInjectingFileSystem injected(posix);
    // No error number is given here and no error text to unable() below, so the defaults of the
    // two have to agree.
    injected.fail_at(row.operation, row.nth);
    const auto result = remove_directory_durably(injected, e / "op", "workflow_operation");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (CommandError{"workflow_operation_replace_failed", unable(row.step, row.named), true}));
  }
  // A failed removal continues on the next call.
  ASSERT_TRUE(remove_directory_durably(faults, e / "op", "workflow_operation"));
  EXPECT_FALSE(std::filesystem::exists(e / "op"));
}

TEST_F(Directory, RemovingAFileIsRefused) {
  write_file(e / "plain", "x");
  const auto result = remove_directory_durably(faults, e / "plain", "workflow_operation");
  ASSERT_FALSE(result);
  // Here the error comes from the real system and is not injected: 20 is ENOTDIR. The file must
  // survive the refusal.
  EXPECT_EQ(result.error().message, unable("remove directory", e / "plain", "Not a directory (os error 20)"));
  EXPECT_EQ(read_file(e / "plain"), "x");
}

}  // namespace
}  // namespace kestrum::platform::testing
