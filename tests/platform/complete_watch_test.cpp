// Which file systems' watches a memory of a folder may trust: only the local disk and memory
// types known to report every change made through this machine's mount. Every other type (a
// stacked, user-space, network or cluster one, or one never heard of) gets no watch, and so
// does a folder whose type cannot be told.
#include <gtest/gtest.h>
#include <linux/magic.h>

#include <cerrno>
#include <cstdint>

#include "durable_test_support.hpp"
#include "platform/complete_watch.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/reported_type_file_system.hpp"

namespace kestrum::platform {
namespace {

struct TypeCase {
  const char* name;
  std::uint32_t type;
  bool trusted;
};

constexpr TypeCase kTypes[] = {
    // Local, every change through this mount heard.
    {"ext2/ext3/ext4", EXT4_SUPER_MAGIC, true},
    {"xfs", XFS_SUPER_MAGIC, true},
    {"btrfs", BTRFS_SUPER_MAGIC, true},
    {"tmpfs", TMPFS_MAGIC, true},
    {"ramfs", RAMFS_MAGIC, true},
    {"f2fs", F2FS_SUPER_MAGIC, true},
    {"ZFS", 0x2FC12FC1, true},
    {"bcachefs", 0xCA451A4E, true},
    {"JFS", 0x3153464A, true},
    {"ReiserFS", REISERFS_SUPER_MAGIC, true},
    {"NILFS2", NILFS_SUPER_MAGIC, true},
    {"FAT (vfat, msdos)", MSDOS_SUPER_MAGIC, true},
    {"exFAT", EXFAT_SUPER_MAGIC, true},
    {"NTFS (ntfs3)", 0x7366746E, true},
    {"NTFS (the older driver)", 0x5346544E, true},
    {"HFS+", 0x482B, true},
    {"ISO 9660", ISOFS_SUPER_MAGIC, true},
    {"UDF", UDF_SUPER_MAGIC, true},
    {"SquashFS", SQUASHFS_MAGIC, true},
    {"EROFS", EROFS_SUPER_MAGIC_V1, true},
    // Stacked: a change in a layer below, or made in the upper layer directly, goes unheard.
    {"overlay", OVERLAYFS_SUPER_MAGIC, false},
    {"aufs", 0x61756673, false},
    // User-space, network and cluster file systems, changed by a daemon, a server or another
    // machine.
    {"FUSE (sshfs, ntfs-3g, virtiofs)", FUSE_SUPER_MAGIC, false},
    {"NFS", NFS_SUPER_MAGIC, false},
    {"SMB2", SMB2_SUPER_MAGIC, false},
    {"9p", V9FS_MAGIC, false},
    {"Ceph", CEPH_SUPER_MAGIC, false},
    {"BeeGFS", 0x19830326, false},
    {"PanFS", 0xAAD7AAEA, false},
    {"vmhgfs (VMware shared folders)", 0xBACBACBC, false},
    {"prl_fs (Parallels shared folders)", 0x7C7C6673, false},
    // Neither: kernel pseudo-file systems and numbers never heard of.
    {"proc", PROC_SUPER_MAGIC, false},
    {"an unknown number", 0x12345678, false},
    {"zero", 0, false},
};

TEST(CompleteWatch, OnlyTheLocalTypesThatReportEveryChangeAreTrusted) {
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(watch_hears_every_change(c.type), c.trusted);
  }
}

TEST(CompleteWatch, AWatchIsTakenOnlyOnATrustedTypeAndNeverWhenTheTypeCannotBeTold) {
  testing::TempDir temp;
  PosixFileSystem posix;
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.name);
    testing::ReportedTypeFileSystem mount{posix, c.type};
    auto watch = watch_if_complete(mount, temp.path());
    EXPECT_EQ(watch.has_value(), c.trusted);
    if (!c.trusted) {
      EXPECT_EQ(watch.error().code, EOPNOTSUPP);
    }
  }
  testing::ReportedTypeFileSystem untold{posix, std::unexpected(io_error_from_errno(EIO))};
  auto watch = watch_if_complete(untold, temp.path());
  ASSERT_FALSE(watch);
  EXPECT_EQ(watch.error().code, EIO);
}

}  // namespace
}  // namespace kestrum::platform
