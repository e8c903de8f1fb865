// The fault port: a fail rule fires once at its nth matching call, a stop refuses that call and
// every later one without reaching the disk, and the log shows what was attempted.
#include "durable_fixture.hpp"

namespace kestrum::platform::testing {
namespace {

TEST(FaultPort, AFailRuleFiresOnceAtItsNthMatchingCall) {
  TempDir temp;
  PosixFileSystem posix;
  FaultInjectingFileSystem faults(posix);
  faults.fail_at(FsOperation::mkdir, 2, 28, "/b");
  ASSERT_TRUE(faults.mkdir(temp.path() / "a"));
  ASSERT_TRUE(faults.mkdir(temp.path() / "b1"));
  const auto refused = faults.mkdir(temp.path() / "b2");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "No space left on device (os error 28)");
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "b2"));
  ASSERT_TRUE(faults.mkdir(temp.path() / "b3"));
  EXPECT_EQ(faults.log().size(), 4u);
  EXPECT_TRUE(faults.log()[2].injected);
}

TEST(FaultPort, AStopRefusesEveryLaterCallAndCallsItsHookOnce) {
  TempDir temp;
  PosixFileSystem posix;
  FaultInjectingFileSystem faults(posix);
  int hooks = 0;
  faults.set_on_stop([&] { ++hooks; });
  faults.stop_at(FsOperation::rename, 1);
  write_file(temp.path() / "f", "x");
  EXPECT_FALSE(faults.rename(temp.path() / "f", temp.path() / "g"));
  EXPECT_TRUE(faults.stopped());
  EXPECT_FALSE(faults.unlink(temp.path() / "f"));
  EXPECT_FALSE(faults.stat(temp.path()));
  EXPECT_EQ(hooks, 1);
  EXPECT_EQ(read_file(temp.path() / "f"), "x");
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "g"));
}

}  // namespace
}  // namespace kestrum::platform::testing
