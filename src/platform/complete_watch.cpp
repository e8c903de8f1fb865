// The file systems whose watches are not trusted, by the magic number the kernel reports for
// them, and the watch taken only where no change goes unheard.
#include "platform/complete_watch.hpp"

#include <linux/magic.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace kestrum::platform {

namespace {

// Types <linux/magic.h> does not name, as their kernel modules set them.
constexpr std::uint32_t kGfs2Magic = 0x01161970;      // GFS2 (GFS2_MAGIC of <linux/gfs2_ondisk.h>)
constexpr std::uint32_t kLustreMagic = 0x0BD00BD0;    // the Lustre client
constexpr std::uint32_t kOrangefsMagic = 0x20030528;  // OrangeFS, once PVFS2
constexpr std::uint32_t kGpfsMagic = 0x47504653;      // IBM Storage Scale (GPFS), "GPFS"
constexpr std::uint32_t kVboxsfMagic = 0x786F4256;    // VirtualBox shared folders, which the host changes

// A folder on one of these is changed by a server, another machine or a user-space daemon
// without an event reaching this machine's watch.
constexpr std::uint32_t kUnheardChanges[] = {
    NFS_SUPER_MAGIC,
    SMB_SUPER_MAGIC,
    CIFS_SUPER_MAGIC,
    SMB2_SUPER_MAGIC,
    FUSE_SUPER_MAGIC,  // sshfs, bindfs, GlusterFS, virtiofs, fuseblk: every FUSE mount reports it
    V9FS_MAGIC,
    CEPH_SUPER_MAGIC,
    AFS_SUPER_MAGIC,  // OpenAFS
    AFS_FS_MAGIC,     // kAFS
    CODA_SUPER_MAGIC,
    NCP_SUPER_MAGIC,
    OCFS2_SUPER_MAGIC,
    kGfs2Magic,
    kLustreMagic,
    kOrangefsMagic,
    kGpfsMagic,
    kVboxsfMagic,
};

}  // namespace

bool watch_hears_every_change(std::uint32_t file_system_type) {
  return std::ranges::find(kUnheardChanges, file_system_type) == std::end(kUnheardChanges);
}

std::expected<std::unique_ptr<DirectoryWatch>, IoError> watch_if_complete(FileSystem& file_system,
                                                                          const Path& directory) {
  auto type = file_system.file_system_type(directory);
  if (!type) return std::unexpected(std::move(type.error()));
  if (!watch_hears_every_change(*type)) return std::unexpected(io_error_from_errno(EOPNOTSUPP));
  return file_system.watch_directory(directory);
}

}  // namespace kestrum::platform
