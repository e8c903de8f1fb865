// The instance lock: one holder at a time, a leftover file blocks nothing, the file stays
// empty, and the lock is free again once its holder closes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/instance_lock.hpp"

namespace kestrum::shell {
namespace {

// Checks the lock by taking it twice within one process and reading which alternative comes back:
// InstanceLock for the holder, LockHeld for a later caller. Test folders carry the process id, so
// test processes running at once keep apart, and leftovers are cleared before use. The path is
// returned without being created, which leaves each test to decide what stands there.
std::filesystem::path fresh_dir(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir;
}

TEST(InstanceLock, ASecondHolderFindsItHeldUntilTheFirstIsGone) {
  // The parent doesn't exist either, so acquiring has to create both levels.
  auto dir = fresh_dir("kestrum-lock") / "nested";
  {
    auto first = acquire_instance_lock(dir);
    ASSERT_TRUE(first);
    ASSERT_TRUE(std::holds_alternative<InstanceLock>(*first));
    auto second = acquire_instance_lock(dir);
    ASSERT_TRUE(second);
    EXPECT_TRUE(std::holds_alternative<LockHeld>(*second));
  }
  // The block's end has destroyed first, which is what frees the lock.
  auto again = acquire_instance_lock(dir);
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::holds_alternative<InstanceLock>(*again));
  EXPECT_EQ(std::filesystem::file_size(dir / kInstanceLockFileName), 0u);
  std::filesystem::remove_all(dir.parent_path());
}

TEST(InstanceLock, AnExistingFileIsOpenedUnchanged) {
  auto dir = fresh_dir("kestrum-lock-existing");
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the semicolon, so all four bytes are on disk before the lock
  // opens the file.
  std::ofstream(dir / kInstanceLockFileName) << "left";
  auto lock = acquire_instance_lock(dir);
  ASSERT_TRUE(lock);
  EXPECT_TRUE(std::holds_alternative<InstanceLock>(*lock));
  EXPECT_EQ(std::filesystem::file_size(dir / kInstanceLockFileName), 4u);
  std::filesystem::remove_all(dir);
}

TEST(InstanceLock, AFileWhereTheFolderShouldBeIsAnError) {
  auto dir = fresh_dir("kestrum-lock-file");
  std::ofstream(dir) << "x";
  auto lock = acquire_instance_lock(dir);
  ASSERT_FALSE(lock);
  EXPECT_TRUE(lock.error().message.starts_with("Unable to create '" + dir.string() + "': ")) << lock.error().message;
  std::filesystem::remove(dir);
}

}  // namespace
}  // namespace kestrum::shell
