// Opening beneath a folder, both ways (the kernel resolving the name, the chain of descriptors):
// a regular file is opened, hard links included; what is not one is named by its type; a link
// anywhere on the way is refused; a folder that may be searched but not read is passed through
// alike; a folder swapped for a link to the outside as fast as a thread can never leads outside;
// and where a seccomp filter refuses openat2, the chain still opens.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/durable_test_support.hpp"
#include "platform/folder_swapper.hpp"
#include "platform/open_beneath.hpp"
#include "support/without_root.hpp"

namespace kestrum::platform {
namespace {

namespace fs = std::filesystem;

std::string read_all(const OpenedBeneath& opened) { return testing::read_from_start(opened.file.get(), opened.size); }

std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> names;
  for (std::size_t slash; (slash = path.find('/')) != std::string_view::npos; path.remove_prefix(slash + 1)) {
    names.push_back(path.substr(0, slash));
  }
  names.push_back(path);
  return names;
}

class OpenBeneathTest : public ::testing::TestWithParam<BeneathWalk> {
 protected:
  void SetUp() override {
    folder_path_ = temp_.path() / "folder";
    fs::create_directories(folder_path_ / "sub" / "deeper");
    fs::create_directories(temp_.path() / "elsewhere");
    testing::write_file(folder_path_ / "sub" / "deeper" / "page", "inside");
    testing::write_file(temp_.path() / "elsewhere" / "page", "OUTSIDE");
    fs::create_hard_link(folder_path_ / "sub" / "deeper" / "page", folder_path_ / "twin");
    fs::create_symlink(folder_path_ / "twin", folder_path_ / "link");
    fs::create_directory_symlink(temp_.path() / "elsewhere", folder_path_ / "sub" / "out");
    ASSERT_EQ(::mkfifo((folder_path_ / "fifo").c_str(), 0600), 0);
    auto opened = open_folder(folder_path_);
    ASSERT_TRUE(opened) << opened.error().message;
    folder_ = std::move(*opened);
  }
  std::expected<OpenedBeneath, IoError> open(std::string_view path) const {
    const auto names = split(path);
    return open_beneath(folder_.get(), names, GetParam());
  }

  testing::TempDir temp_;
  fs::path folder_path_;
  UniqueDescriptor folder_;
};

INSTANTIATE_TEST_SUITE_P(BothWalks, OpenBeneathTest,
                         ::testing::Values(BeneathWalk::resolved_by_kernel, BeneathWalk::descriptor_chain),
                         [](const auto& instance) {
                           return instance.param == BeneathWalk::resolved_by_kernel ? "ResolvedByKernel" : "DescriptorChain";
                         });

TEST_P(OpenBeneathTest, ARegularFileIsOpenedAndAnythingElseNamedOrRefused) {
  for (const char* path : {"sub/deeper/page", "twin"}) {
    auto opened = open(path);
    ASSERT_TRUE(opened) << path << ": " << opened.error().message;
    EXPECT_EQ(opened->type, FileType::regular) << path;
    EXPECT_EQ(read_all(*opened), "inside") << path;
  }
  struct Named {
    const char* path;
    FileType type;
  };
  for (const Named& c : {Named{"sub", FileType::directory}, Named{"fifo", FileType::other}}) {
    auto opened = open(c.path);
    ASSERT_TRUE(opened) << c.path;
    EXPECT_EQ(opened->type, c.type) << c.path;
    EXPECT_FALSE(opened->file) << c.path;
  }
  // A linked folder is not opened as a folder on the chain (ENOTDIR); the kernel names the link.
  const int linked_folder = GetParam() == BeneathWalk::descriptor_chain ? ENOTDIR : ELOOP;
  struct Refused {
    const char* path;
    int code;
  };
  for (const Refused& c : {Refused{"link", ELOOP}, Refused{"sub/out/page", linked_folder}, Refused{"missing", ENOENT},
                           Refused{"twin/page", ENOTDIR}}) {
    auto opened = open(c.path);
    ASSERT_FALSE(opened) << c.path;
    EXPECT_EQ(opened.error().code, c.code) << c.path;
  }
  EXPECT_EQ(open_folder(temp_.path() / "none").error().code, ENOENT);
}

// The kernel needs only the right to search each folder on the way, so the chain may need no
// more: a folder at 0711 is passed through by a user that is not its owner, as is one at 0311 by
// its owner (search without read). Which of the two is tried depends on who runs the tests.
TEST_P(OpenBeneathTest, AFolderThatMayBeSearchedButNotReadIsPassedThrough) {
  using enum fs::perms;
  const bool root = kestrum::testing::runs_as_root();
  // Reachable by nobody whatever the umask (mkdtemp made the test's own folder 0700).
  fs::permissions(temp_.path(), owner_all | group_exec | others_exec);
  fs::permissions(folder_path_, fs::perms(0755));
  fs::permissions(folder_path_ / "sub" / "deeper", fs::perms(0755));
  fs::permissions(folder_path_ / "sub" / "deeper" / "page", fs::perms(0644));
  fs::permissions(folder_path_ / "sub", fs::perms(root ? 0711 : 0311));
  const int status = kestrum::testing::run_in_child_without_root([&] {
    auto folder = open_folder(folder_path_);
    if (!folder) return 1;
    // Opened here, by the child: the fixture's descriptor was opened with the test's own rights.
    auto opened = open_beneath(folder->get(), split("sub/deeper/page"), GetParam());
    if (!opened) return 100 + opened.error().code;
    return opened->type == FileType::regular && read_all(*opened) == "inside" ? 0 : 2;
  });
  fs::permissions(folder_path_ / "sub", fs::perms(0755));  // so that the owner may remove it
  EXPECT_EQ(status, 0) << (root ? "as nobody, through a folder at 0711" : "as its owner, through a folder at 0311")
                       << "; 1: the test's folder is out of reach, 2: another file, 100 + errno: the walk's error, "
                       << kestrum::testing::kCouldNotDropRoot << ": could not become nobody";
}

// A folder on the way and a link to a folder outside trade places (renameat2 with
// RENAME_EXCHANGE) while the file below it is opened again and again: each open finds the file
// inside or nothing, never the outside one.
TEST_P(OpenBeneathTest, AFolderSwappedForALinkNeverLeadsOutside) {
  testing::FolderSwapper swapper(folder_path_ / "sub" / "deeper", folder_path_ / "sub" / "out");
  int inside = 0;
  int outside = 0;
  for (int k = 0; k < 20000; ++k) {
    auto opened = open("sub/deeper/page");
    if (!opened || opened->type != FileType::regular) continue;
    (read_all(*opened) == "inside" ? inside : outside) += 1;
  }
  EXPECT_GT(swapper.stop(), 0);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0);
}

// A process whose seccomp filter answers openat2 with EPERM, as a container's may: the file is
// still opened, by the chain, and a link on the way still refused. The filter is set in a
// child, which cannot take it off.
TEST(OpenBeneathKernel, WhereAFilterRefusesOpenat2TheChainOpens) {
  testing::TempDir temp;
  fs::create_directories(temp.path() / "folder" / "sub");
  testing::write_file(temp.path() / "folder" / "sub" / "page", "inside");
  fs::create_directory_symlink(temp.path() / "folder", temp.path() / "folder" / "up");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
      ::_exit(3);
    }
    auto folder = open_folder(temp.path() / "folder");
    if (!folder) ::_exit(4);
    const std::vector<std::string_view> page{"sub", "page"};
    auto opened = open_beneath(folder->get(), page);
    if (!opened || opened->type != FileType::regular || read_all(*opened) != "inside") ::_exit(1);
    const std::vector<std::string_view> through_link{"up", "sub", "page"};
    auto refused = open_beneath(folder->get(), through_link);
    if (refused || refused.error().code != ENOTDIR) ::_exit(2);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file was not opened, 2: the link was followed, 3: no filter, 4: no folder";
}

}  // namespace
}  // namespace kestrum::platform
