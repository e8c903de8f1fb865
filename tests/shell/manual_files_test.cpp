// The served manual: a regular file of the manual folder is answered with its type; every name
// that would leave the folder, follow a link or block the reader is answered 404.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/manual_files.hpp"

namespace kestrum::shell {
namespace {

namespace fs = std::filesystem;

class ManualFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrum-manual-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    resources_ = root_ / "resources";
    fs::create_directories(resources_ / "manual" / "images");
    write(resources_ / "manual" / "index.html", "<h1>index</h1>");
    write(resources_ / "manual" / "en.html", "<h1>en</h1>");
    write(resources_ / "manual" / "manual.css", "h1{}");
    write(resources_ / "manual" / "images" / "index.html", "<h1>images</h1>");
    write(resources_ / "manual" / "images" / "stage.png", "\x89PNG");
    write(resources_ / "secret.txt", "outside the manual");
    write(root_ / "outside.html", "outside the resources");
    fs::create_symlink(root_ / "outside.html", resources_ / "manual" / "out.html");
    fs::create_symlink("en.html", resources_ / "manual" / "alias.html");
    fs::create_directory_symlink(root_, resources_ / "manual" / "up");
    fs::create_directory(resources_ / "manual" / "folder.html");
    ASSERT_EQ(::mkfifo((resources_ / "manual" / "pipe.html").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(root_); }
  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  fs::path root_;
  fs::path resources_;
};

TEST_F(ManualFilesTest, ARegularFileOfTheManualIsAnsweredWithTheTypeOfItsName) {
  struct Case {
    const char* path;
    const char* body;
    const char* type;
  };
  for (const Case& c : {Case{"/manual/en.html", "<h1>en</h1>", "text/html; charset=utf-8"},
                        Case{"/manual/manual.css", "h1{}", "text/css; charset=utf-8"},
                        Case{"/manual/", "<h1>index</h1>", "text/html; charset=utf-8"},
                        Case{"/manual/images/", "<h1>images</h1>", "text/html; charset=utf-8"},
                        Case{"/manual/images/stage.png", "\x89PNG", "image/png"}}) {
    ManualFile file = read_manual_file(resources_, c.path);
    EXPECT_EQ(file.status, 200) << c.path;
    EXPECT_EQ(file.body, c.body) << c.path;
    EXPECT_EQ(file.content_type, c.type) << c.path;
  }
}

TEST_F(ManualFilesTest, NamesThatLeaveTheFolderFollowALinkOrBlockAreNotFound) {
  for (const char* path : {"/manual/../secret.txt", "/manual/images/../../secret.txt", "/manual/./en.html",
                           "/manual//en.html", "/manual/out.html", "/manual/alias.html", "/manual/up/outside.html",
                           "/manual/folder.html", "/manual/pipe.html", "/manual/missing.html", "/manual/en.html/",
                           "/manuals/en.html", "/secret.txt"}) {
    ManualFile file = read_manual_file(resources_, path);
    EXPECT_EQ(file.status, 404) << path;
    EXPECT_EQ(file.content_type, "text/plain") << path;
    EXPECT_EQ(file.body.find("outside"), std::string::npos) << path;
  }
  using namespace std::string_view_literals;
  EXPECT_EQ(read_manual_file(resources_, "/manual/en.html\0.css"sv).status, 404);
  EXPECT_EQ(read_manual_file(root_ / "nowhere", "/manual/en.html").status, 404);
}

}  // namespace
}  // namespace kestrum::shell
