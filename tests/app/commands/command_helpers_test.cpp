// The shared command helpers: the refusals of the folder and manual openers, which never
// start the opener when they refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/commands/command_helpers.hpp"
#include "platform/durable_test_support.hpp"

namespace kestrum::app {
namespace {

// A folder of its own (mkdtemp): test programs of several builds run at once on one machine.
class OpenerRefusals : public ::testing::Test {
 protected:
  platform::testing::TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

TEST_F(OpenerRefusals, AFileOrMissingPathIsNotAnOutputFolder) {
  std::ofstream(dir_ / "file.txt") << "x";
  for (const auto& path : {dir_ / "file.txt", dir_ / "missing"}) {
    auto opened = open_in_explorer(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, "output_folder_not_found");
    EXPECT_EQ(opened.error().message, "Output folder '" + path.string() + "' does not exist.");
    EXPECT_TRUE(opened.error().recoverable);
  }
}

TEST_F(OpenerRefusals, AManualFolderWithoutItsPageAsksForAReinstall) {
  std::filesystem::create_directories(dir_ / "manual");
  auto opened = open_bundled_manual(dir_);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, "manual_unavailable");
  EXPECT_EQ(opened.error().message, "The bundled user manual is missing. Reinstall the official app.");
}

TEST(OpenBundledManual, AnUnresolvedResourceFolderNamesTheCause) {
  auto opened = open_bundled_manual(std::unexpected(FolderUnavailable{"no resource folder"}));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, "manual_unavailable");
  EXPECT_EQ(opened.error().message, "Cannot find the bundled manual: no resource folder");
}

TEST(MapPicturesDirError, PassesAPathAndWrapsAFailure) {
  EXPECT_EQ(*map_pictures_dir_error(std::filesystem::path("/home/u/Pictures")), "/home/u/Pictures");
  auto failed = map_pictures_dir_error(std::unexpected(FolderUnavailable{"HOME is not set"}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "pictures_directory_unavailable");
  EXPECT_EQ(failed.error().message, "Unable to locate the Pictures directory: HOME is not set");
  EXPECT_TRUE(failed.error().recoverable);
}

}  // namespace
}  // namespace kestrum::app
