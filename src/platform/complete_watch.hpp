// Whether a folder's watch can stand in for listing it. A watch hears what this machine does
// to the folder through this mount; on a network, cluster or user-space file system (NFS, SMB,
// FUSE, 9p, Ceph, …) a server, another machine or the daemon behind the mount changes it without
// a word here, and on a stacked one (overlay, aufs) a change made in a layer below, or in the
// upper layer directly, goes unheard, so a memory kept by that watch would answer what the disk
// no longer holds. So a memory of a folder (the run-folder index, the watched backup names)
// takes its watch here, and it gets one only on the local disk and memory file systems known to
// report every change (ext2/3/4, xfs, btrfs, tmpfs, ramfs, f2fs, ZFS, bcachefs, JFS, ReiserFS,
// NILFS2, FAT, exFAT, NTFS, HFS+, and the read-only ISO 9660, UDF, SquashFS and EROFS). Every
// other type, and a type that cannot be told, gets none: every question then lists the folder,
// as on a file system that cannot watch.
//
// Usage (before the listing a memory is built from):
//   auto watch = watch_if_complete(file_system, directory);  // an error: list at every question
#pragma once

#include <cstdint>
#include <expected>
#include <memory>

#include "platform/file_system.hpp"

namespace kestrum::platform {

// True only for the file systems whose every change this machine's watch hears, by their type
// as file_system_type answers it.
bool watch_hears_every_change(std::uint32_t file_system_type);

// A watch of `directory` a memory may be kept by: the file system's type is asked first; one
// not known to report every change answers EOPNOTSUPP, a type that cannot be told its own error, and
// every other the port's watch_directory.
std::expected<std::unique_ptr<DirectoryWatch>, IoError> watch_if_complete(FileSystem& file_system,
                                                                          const Path& directory);

}  // namespace kestrum::platform
