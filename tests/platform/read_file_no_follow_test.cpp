// The read that follows no link, on each file system of the port: a regular file's bytes, and
// the type alone for a link, a directory and a FIFO (opened without waiting for a writer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/crash_model_file_system.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::platform {
namespace {

namespace fs = std::filesystem;

// Checks read_file_no_follow on three file systems: the real one over a temporary folder holding
// an entry of each kind, the crash model, and the fault injector wrapped round that model. A
// successful answer is a type plus bytes, so a link, folder or FIFO is a success with empty bytes
// and not an error. Errors are kept for a missing path and for injected faults.
TEST(ReadFileNoFollowTest, PosixNamesWhatIsThereAndReadsOnlyRegularFiles) {
  testing::TempDir temp;
  const fs::path dir = temp.path();
  testing::write_file(dir / "file", "bytes");
  testing::write_file(dir / "target", "secret");
  fs::create_symlink(dir / "target", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_directory(dir / "folder");
  // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang the
  // test here.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  PosixFileSystem posix;
  struct Case {
    const char* name;
    FileType type;
    std::string bytes;
  };
  // The link's target holds "secret", so empty bytes show that it was not read. The dangling link
  // has no target, yet it is answered as a symlink and not as a missing file, because the link
  // itself is looked at.
  for (const Case& c : {Case{"file", FileType::regular, "bytes"}, Case{"link", FileType::symlink, ""},
                        Case{"dangling", FileType::symlink, ""}, Case{"folder", FileType::directory, ""},
                        Case{"fifo", FileType::other, ""}}) {
    SCOPED_TRACE(c.name);
    auto read = posix.read_file_no_follow(dir / c.name);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->type, c.type);
    EXPECT_EQ(read->bytes, c.bytes);
  }
  auto missing = posix.read_file_no_follow(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
}

TEST(ReadFileNoFollowTest, TheTestDoublesReadAndFailLikeThePort) {
  CrashModelFileSystem model;
  ASSERT_TRUE(model.mkdir("/d"));
  auto file = model.create_exclusive("/d/f");
  ASSERT_TRUE(file);
  ASSERT_TRUE(model.write(*file, "abc"));
  EXPECT_EQ(model.read_file_no_follow("/d/f").value().bytes, "abc");
  EXPECT_EQ(model.read_file_no_follow("/d").value().type, FileType::directory);
  EXPECT_EQ(model.read_file_no_follow("/d/g").error().code, ENOENT);

  FaultInjectingFileSystem faults{model};
  // The 2 counts calls of this operation: the first read passes through to the model, the second
  // fails with EACCES. The log below holds both paths, so a failed call is recorded too.
  faults.fail_at(FsOperation::read_file_no_follow, 2, EACCES);
  EXPECT_TRUE(faults.read_file_no_follow("/d/f"));
  EXPECT_EQ(faults.read_file_no_follow("/d/f").error().code, EACCES);
  EXPECT_EQ(faults.paths_of(FsOperation::read_file_no_follow).size(), 2u);
}

}  // namespace
}  // namespace kestrum::platform
