// Opening a file beneath a folder that others may change while it is opened: every name is
// looked up once, from the folder's descriptor, and no link is followed on the way, so a folder
// swapped for a link mid-way cannot lead outside. The kernel resolves the whole name (openat2
// with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS); where it refuses that
// call (no openat2, or a seccomp filter's EPERM), each folder is opened from the descriptor of
// the one before (O_PATH | O_NOFOLLOW | O_DIRECTORY) and the file last (O_NOFOLLOW |
// O_NONBLOCK); both ways need the same rights: search on each folder, read on the file. The
// type is judged on the opened file (fstat). A hard link is a regular file like any other.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/unique_descriptor.hpp"

namespace kestrum::platform {

// `resolved_by_kernel` falls back to the chain where the kernel refuses openat2;
// `descriptor_chain` always walks (what tests force).
enum class BeneathWalk { resolved_by_kernel, descriptor_chain };

struct OpenedBeneath {
  FileType type = FileType::other;  // regular, directory or other: never a link
  UniqueDescriptor file;            // regular only: open for reading (non-blocking, which a file ignores)
  std::uint64_t size = 0;           // regular only: its size when opened
};

// The folder to open beneath, following links to it (where it is, is its caller's to trust).
std::expected<UniqueDescriptor, IoError> open_folder(const Path& path);

// `components`: the names from `folder` down to the file, none of them empty, "." or "..",
// nor holding "/" or NUL (the caller's to refuse). The error is the system's: ENOENT, ENOTDIR,
// ELOOP for a link on the way (ENOTDIR for a link to a folder, on the chain), EXDEV for a name
// that would resolve outside, ENXIO for a socket or a device without its hardware, and so on.
std::expected<OpenedBeneath, IoError> open_beneath(int folder, std::span<const std::string_view> components,
                                                   BeneathWalk walk = BeneathWalk::resolved_by_kernel);

}  // namespace kestrum::platform
