// The served manual: a regular file beneath the manual folder is opened with the type of its
// name; every name that would leave the folder, follow a link or block the reader is answered
// 404; no manual folder, or none with its own index, is the reinstall answer. Each case runs both ways a page is reached:
// resolved beneath the folder by the kernel, and the chain of descriptors used where the kernel
// refuses that (the race against a swapped folder is the platform's test of open_beneath).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/durable_test_support.hpp"
#include "shell/manual_files.hpp"

namespace kestrum::shell {
namespace {

namespace fs = std::filesystem;

// What the sender would send: the file's bytes from its start, as many as announced.
std::string read_page(const ManualPage& page) { return platform::testing::read_from_start(page.file.get(), page.length); }

using platform::BeneathWalk;

constexpr std::string_view kMissingManual = "The bundled user manual is missing. Reinstall the official app.\n";
constexpr std::string_view kNotFound = "Not found: no such page in the user manual.\n";

class ManualFilesTest : public ::testing::TestWithParam<BeneathWalk> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrum-manual-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    resources_ = root_ / "resources";
    manual_ = resources_ / "manual";
    fs::create_directories(manual_ / "images");
    write(manual_ / "index.html", "<h1>index</h1>");
    write(manual_ / "en.html", "<h1>en</h1>");
    write(manual_ / "manual.css", "h1{}");
    write(manual_ / "images" / "index.html", "<h1>images</h1>");
    write(manual_ / "images" / "stage.png", "\x89PNG");
    write(resources_ / "secret.txt", "outside the manual");
    write(root_ / "outside.html", "outside the resources");
    fs::create_symlink(root_ / "outside.html", manual_ / "out.html");
    fs::create_symlink("en.html", manual_ / "alias.html");
    fs::create_directory_symlink(root_, manual_ / "up");
    fs::create_directory(manual_ / "folder.html");
    fs::create_hard_link(manual_ / "en.html", manual_ / "images" / "same.html");
    ASSERT_EQ(::mkfifo((manual_ / "pipe.html").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(root_); }
  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  ManualPage open(std::string_view path) const { return open_manual_page(resources_, path, GetParam()); }

  fs::path root_;
  fs::path resources_;
  fs::path manual_;
};

INSTANTIATE_TEST_SUITE_P(BothOpenings, ManualFilesTest,
                         ::testing::Values(BeneathWalk::resolved_by_kernel, BeneathWalk::descriptor_chain),
                         [](const auto& instance) {
                           return instance.param == BeneathWalk::resolved_by_kernel ? "ResolvedByKernel" : "DescriptorChain";
                         });

// A hard link is served: package systems hard-link identical files.
TEST_P(ManualFilesTest, ARegularFileOfTheManualIsOpenedWithTheTypeOfItsName) {
  struct Case {
    const char* path;
    const char* body;
    const char* type;
  };
  for (const Case& c : {Case{"/manual/en.html", "<h1>en</h1>", "text/html; charset=utf-8"},
                        Case{"/manual/manual.css", "h1{}", "text/css; charset=utf-8"},
                        Case{"/manual/", "<h1>index</h1>", "text/html; charset=utf-8"},
                        Case{"/manual/images/", "<h1>images</h1>", "text/html; charset=utf-8"},
                        Case{"/manual/images/stage.png", "\x89PNG", "image/png"},
                        Case{"/manual/images/same.html", "<h1>en</h1>", "text/html; charset=utf-8"}}) {
    ManualPage page = open(c.path);
    ASSERT_EQ(page.status, 200) << c.path << ": " << page.body;
    ASSERT_TRUE(page.file) << c.path;
    EXPECT_EQ(page.length, std::string_view(c.body).size()) << c.path;
    EXPECT_EQ(read_page(page), c.body) << c.path;
    EXPECT_EQ(page.content_type, c.type) << c.path;
  }
}

TEST_P(ManualFilesTest, NamesThatLeaveTheFolderFollowALinkOrBlockAreNotFound) {
  for (const char* path : {"/manual/../secret.txt", "/manual/images/../../secret.txt", "/manual/./en.html",
                           "/manual//en.html", "/manual/out.html", "/manual/alias.html", "/manual/up/outside.html",
                           "/manual/folder.html", "/manual/pipe.html", "/manual/missing.html", "/manual/en.html/",
                           "/manual/images/missing/x.html", "/manuals/en.html", "/secret.txt"}) {
    ManualPage page = open(path);
    EXPECT_EQ(page.status, 404) << path;
    EXPECT_FALSE(page.file) << path;
    EXPECT_EQ(page.content_type, "text/plain") << path;
    EXPECT_EQ(page.body, kNotFound) << path;
  }
  using namespace std::string_view_literals;
  EXPECT_EQ(open("/manual/en.html\0.css"sv).status, 404);
}

TEST_P(ManualFilesTest, NoManualFolderIsAnsweredAsTheMissingManual) {
  for (const fs::path& resources : {root_ / "nowhere", root_ / "outside.html"}) {
    ManualPage page = open_manual_page(resources, "/manual/en.html", GetParam());
    EXPECT_EQ(page.status, 404) << resources;
    EXPECT_EQ(page.body, kMissingManual) << resources;
  }
}

// The manual folder's own index is what the desktop opens: gone, or no regular file (a link, as
// the desktop's command judges it too), the manual is missing, though its other pages are still
// served. A lower folder without its index is only a page not found.
TEST_P(ManualFilesTest, TheManualFoldersOwnIndexMissingIsTheMissingManual) {
  fs::remove(manual_ / "images" / "index.html");
  for (const char* index : {"gone", "a link"}) {
    fs::remove(manual_ / "index.html");
    if (std::string_view(index) == "a link") fs::create_symlink("en.html", manual_ / "index.html");
    struct Case {
      const char* path;
      int status;
      std::string_view answer;  // the refusal's text, or the page's bytes
    };
    for (const Case& c : {Case{"/manual/", 404, kMissingManual}, Case{"/manual/index.html", 404, kMissingManual},
                          Case{"/manual/images/", 404, kNotFound}, Case{"/manual/images/index.html", 404, kNotFound},
                          Case{"/manual/en.html", 200, "<h1>en</h1>"}}) {
      ManualPage page = open(c.path);
      EXPECT_EQ(page.status, c.status) << index << ", " << c.path;
      EXPECT_EQ(page.status == 200 ? read_page(page) : page.body, c.answer) << index << ", " << c.path;
    }
  }
}

}  // namespace
}  // namespace kestrum::shell
