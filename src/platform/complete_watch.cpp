// The file systems whose watches are trusted, by the magic number the kernel reports for them,
// and the watch taken only where no change goes unheard.
#include "platform/complete_watch.hpp"

#include <linux/magic.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace kestrum::platform {

namespace {

// Types <linux/magic.h> does not name, as their drivers report them.
constexpr std::uint32_t kZfsMagic = 0x2FC12FC1;       // OpenZFS (ZFS_SUPER_MAGIC)
constexpr std::uint32_t kBcachefsMagic = 0xCA451A4E;  // bcachefs
constexpr std::uint32_t kJfsMagic = 0x3153464A;       // JFS, "JFS1"
constexpr std::uint32_t kNtfs3Magic = 0x7366746E;     // ntfs3, "ntfs"
constexpr std::uint32_t kNtfsMagic = 0x5346544E;      // the older in-kernel NTFS driver, "NTFS"
constexpr std::uint32_t kHfsPlusMagic = 0x482B;       // HFS+, "H+"

// Disk and memory file systems that only this kernel changes while they are mounted here, so
// that every change reaches its watches. Read-only ones change not at all.
constexpr std::uint32_t kEveryChangeHeard[] = {
    EXT4_SUPER_MAGIC,  // ext2, ext3 and ext4 share it
    XFS_SUPER_MAGIC,
    BTRFS_SUPER_MAGIC,
    TMPFS_MAGIC,
    RAMFS_MAGIC,
    F2FS_SUPER_MAGIC,
    kZfsMagic,
    kBcachefsMagic,
    kJfsMagic,
    REISERFS_SUPER_MAGIC,
    NILFS_SUPER_MAGIC,
    MSDOS_SUPER_MAGIC,  // vfat and msdos
    EXFAT_SUPER_MAGIC,
    kNtfs3Magic,
    kNtfsMagic,
    kHfsPlusMagic,
    ISOFS_SUPER_MAGIC,
    UDF_SUPER_MAGIC,
    SQUASHFS_MAGIC,
    EROFS_SUPER_MAGIC_V1,
};

}  // namespace

bool watch_hears_every_change(std::uint32_t file_system_type) {
  return std::ranges::find(kEveryChangeHeard, file_system_type) != std::end(kEveryChangeHeard);
}

std::expected<std::unique_ptr<DirectoryWatch>, IoError> watch_if_complete(FileSystem& file_system,
                                                                          const Path& directory) {
  auto type = file_system.file_system_type(directory);
  if (!type) return std::unexpected(std::move(type.error()));
  if (!watch_hears_every_change(*type)) return std::unexpected(io_error_from_errno(EOPNOTSUPP));
  return file_system.watch_directory(directory);
}

}  // namespace kestrum::platform
