// canonical(): the one name a file has once links, "." and ".." are resolved, as the import
// compares a chosen file with the library's own; the power-cut model, which has no links,
// answers the normal form of a name that exists.
#include <gtest/gtest.h>

#include "platform/crash_model_file_system.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::platform {
namespace {

namespace fs = std::filesystem;

TEST(Canonical, ResolvesLinksDotsAndDotDots) {
  testing::TempDir temp;
  const Path real = fs::canonical(temp.path());  // the temp folder may itself lie behind a link
  fs::create_directories(temp.path() / "library" / "recipe");
  testing::write_file(temp.path() / "library" / "recipe" / "recipe.json", "{}");
  fs::create_directory_symlink(temp.path() / "library", temp.path() / "linked");
  FileSystem& posix = posix_file_system();
  for (const Path& path : {temp.path() / "library" / "recipe" / "recipe.json",
                           temp.path() / "linked" / "recipe" / "recipe.json",
                           temp.path() / "library" / "." / "recipe" / ".." / "recipe" / "recipe.json"}) {
    EXPECT_EQ(posix.canonical(path), real / "library" / "recipe" / "recipe.json") << path;
  }
  auto missing = posix.canonical(temp.path() / "missing.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), io_error_from_errno(ENOENT));

  FaultInjectingFileSystem faults(posix);
  faults.fail_at(FsOperation::canonical, 1);
  EXPECT_FALSE(faults.canonical(temp.path()));
  EXPECT_EQ(faults.paths_of(FsOperation::canonical), std::vector<Path>{temp.path()});
}

TEST(Canonical, TheModelAnswersTheNormalFormOfANameThatExists) {
  CrashModelFileSystem model;
  ASSERT_TRUE(model.mkdir("/data"));
  ASSERT_TRUE(model.mkdir("/data/recipes"));
  EXPECT_EQ(model.canonical("/data/./recipes/../recipes/"), Path("/data/recipes"));
  EXPECT_EQ(model.canonical("/data/missing").error(), io_error_from_errno(ENOENT));
  EXPECT_EQ(model.canonical("data").error(), io_error_from_errno(EINVAL));
}

}  // namespace
}  // namespace kestrum::platform
