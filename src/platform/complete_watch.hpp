// Whether a folder's watch can stand in for listing it. A watch hears what this machine does
// to the folder; on a network, cluster or user-space file system (NFS, SMB, FUSE, 9p, Ceph,
// AFS, …) a server, another machine or the daemon behind the mount changes it without a word
// here, and a memory kept by that watch would answer what the disk no longer holds. So a memory
// of a folder (the run-folder index, the watched backup names) takes its watch here, and where
// the file system is one of those, or its type cannot be told, it gets none: every question then
// lists the folder, as on a file system that cannot watch. The untrusted types are named one by
// one; every other type is trusted (ext4, xfs, btrfs, tmpfs, overlayfs, …), and a type that
// cannot be told is not.
//
// Usage (before the listing a memory is built from):
//   auto watch = watch_if_complete(file_system, directory);  // an error: list at every question
#pragma once

#include <cstdint>
#include <expected>
#include <memory>

#include "platform/file_system.hpp"

namespace kestrum::platform {

// False for the file systems whose folders change without this machine's watch hearing of it,
// by their type as file_system_type answers it.
bool watch_hears_every_change(std::uint32_t file_system_type);

// A watch of `directory` a memory may be kept by: the file system's type is asked first; one
// whose changes go unheard answers EOPNOTSUPP, a type that cannot be told its own error, and
// every other the port's watch_directory.
std::expected<std::unique_ptr<DirectoryWatch>, IoError> watch_if_complete(FileSystem& file_system,
                                                                          const Path& directory);

}  // namespace kestrum::platform
