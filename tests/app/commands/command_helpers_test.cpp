// The shared command helpers: the refusals of the folder and manual openers, which never
// start the opener when they refuse, and what they answer for each way the opener (a script
// first on PATH) ends: its failures say what is missing, one still running at the bound has
// done its work, and nothing it writes reaches our standard error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// Puts an xdg-open of `body` first on PATH for the test's life.
class FakeOpener : public ::testing::Test {
 protected:
  FakeOpener() {
    std::filesystem::create_directories(bin_);
    const char* path = getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (bin_.string() + ":" + saved_path_).c_str(), 1);
  }
  ~FakeOpener() override { setenv("PATH", saved_path_.c_str(), 1); }
  void opener(const std::string& body) {
    std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\necho \"opening $1\"\necho \"opener complaint\" >&2\n" << body << "\n";
    std::filesystem::permissions(bin_ / "xdg-open", std::filesystem::perms::owner_all);
  }

  platform::testing::TempDir temp_;
  const std::filesystem::path bin_ = temp_.path() / "bin";
  const std::filesystem::path folder_ = temp_.path() / "Output folder";
  std::string saved_path_;
};

// Our standard error while `work` runs.
template <typename Work>
std::string standard_error_during(const std::filesystem::path& file, Work work) {
  std::fflush(stderr);
  const int captured = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int saved = ::dup(2);
  ::dup2(captured, 2);
  work();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(captured);
  return platform::testing::read_file(file).value_or("<missing>");
}

TEST_F(FakeOpener, EachWayTheOpenerEndsAnswersWhatTheOperatorNeedsToKnow) {
  std::filesystem::create_directories(folder_);
  std::filesystem::create_directories(temp_.path() / "resources" / "manual");
  std::ofstream(temp_.path() / "resources" / "manual" / "index.html") << "<!doctype html>";
  const std::string folder_prefix = "Unable to open output folder '" + folder_.string() + "': ";
  const std::string manual_prefix = "Could not open the user manual: ";
  const struct {
    const char* body;
    std::string folder;  // the description after the prefix; empty: the opener succeeded
    std::string manual;
  } cases[] = {
      {"exit 0", "", ""},
      {"exit 1", "the opener did not accept its arguments (xdg-open exit 1)",
       "the opener did not accept its arguments (xdg-open exit 1)"},
      {"exit 2", "the opener found nothing at that path (xdg-open exit 2)",
       "the opener found nothing at that path (xdg-open exit 2)"},
      {"exit 3", "no application is set up to open folders (xdg-open exit 3)",
       "no application is set up to open web pages (xdg-open exit 3)"},
      {"exit 4", "the application set up to open folders failed (xdg-open exit 4)",
       "the application set up to open web pages failed (xdg-open exit 4)"},
      {"exit 9", "the opener failed (xdg-open exit 9)", "the opener failed (xdg-open exit 9)"},
      {"kill -KILL $$", "the opener was stopped (xdg-open signal 9)", "the opener was stopped (xdg-open signal 9)"},
      // Still at it at the bound: it started the application itself and waits for it.
      {"sleep 4", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    opener(c.body);
    std::expected<void, model::CommandError> folder, manual;
    const std::string noise = standard_error_during(temp_.path() / "stderr", [&] {
      folder = open_in_explorer(folder_);
      manual = open_bundled_manual(temp_.path() / "resources");
    });
    EXPECT_EQ(noise, "");
    if (c.folder.empty()) {
      EXPECT_TRUE(folder) << folder.error().message;
      EXPECT_TRUE(manual) << manual.error().message;
      continue;
    }
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), model::CommandError::make_recoverable("open_output_failed", folder_prefix + c.folder));
    ASSERT_FALSE(manual);
    EXPECT_EQ(manual.error(), model::CommandError::make_recoverable("manual_open_failed", manual_prefix + c.manual));
  }
}

TEST_F(FakeOpener, NoOpenerInstalledAnswersTheSystemsText) {
  std::filesystem::create_directories(folder_);
  setenv("PATH", bin_.string().c_str(), 1);  // no xdg-open in it
  auto folder = open_in_explorer(folder_);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message,
            "Unable to open output folder '" + folder_.string() + "': No such file or directory");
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
