// Shared pieces of the file-system port: the readable form of an errno value, the names of the
// port's operations (used by operation logs and fault rules), the joining gathered write, and
// the answers of a port that cannot watch or tell its file system's type.
#include "platform/file_system.hpp"

#include <cerrno>
#include <cstring>

namespace kestrum::platform {

// Gives implementations of the port their common errors, and defaults for the calls they need not
// provide themselves. The defaults for flushing and gathered writing are built on the virtual
// fsync and write, so an implementation that overrides just those two has its own behaviour, such
// as logging or injected faults, applied there too. The defaults for watching and file-system type
// refuse with an errno value that callers can test for.
IoError io_error_from_errno(int code) {
  return IoError{code, std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"};
}

// Code 0 marks an error without an errno value. A write that took no byte uses 0 as well, so only
// the message tells the two apart.
IoError not_regular_file_error() { return IoError{0, std::string(kNotRegularFileMessage)}; }

// The switch has no default, so a compiler that checks enum switches can report an operation added
// without a name. The views point at string literals and stay valid for the whole run.
std::string_view fs_operation_name(FsOperation operation) {
  switch (operation) {
    case FsOperation::open: return "open";
    case FsOperation::open_no_follow: return "open_no_follow";
    case FsOperation::create_exclusive: return "create_exclusive";
    case FsOperation::write: return "write";
    case FsOperation::read_file: return "read_file";
    case FsOperation::read_file_no_follow: return "read_file_no_follow";
    case FsOperation::fsync: return "fsync";
    case FsOperation::close: return "close";
    case FsOperation::rename: return "rename";
    case FsOperation::unlink: return "unlink";
    case FsOperation::mkdir: return "mkdir";
    case FsOperation::rmdir: return "rmdir";
    case FsOperation::sync_directory: return "sync_directory";
    case FsOperation::list_directory: return "list_directory";
    case FsOperation::stat: return "stat";
    case FsOperation::lstat: return "lstat";
    case FsOperation::modification_time: return "modification_time";
    case FsOperation::read: return "read";
    case FsOperation::create_unnamed: return "create_unnamed";
    case FsOperation::link: return "link";
    case FsOperation::flock: return "flock";
    case FsOperation::fstat: return "fstat";
    case FsOperation::canonical: return "canonical";
    case FsOperation::watch_directory: return "watch_directory";
    case FsOperation::directory_changes: return "directory_changes";
    case FsOperation::file_system_type: return "file_system_type";
  }
  return "unknown";
}

std::expected<void, FlushFailure> FileSystem::fsync_together(std::span<const FileHandle> files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    // For three files where the second fails, the answer has index 1 and the third is not flushed.
    // No files at all is a success.
    if (auto synced = fsync(files[i]); !synced) return std::unexpected(FlushFailure{i, std::move(synced.error())});
  }
  return {};
}

std::expected<void, IoError> FileSystem::write_gathered(FileHandle file, std::span<const std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string joined;
  // Sizes are summed first so the buffer is allocated once: parts of 3 and 4 bytes reserve 7.
  joined.reserve(size);
  for (std::string_view part : parts) joined += part;
  return write(file, joined);
}

// The path is not looked at, so a missing directory gets this same answer rather than ENOENT.
std::expected<std::unique_ptr<DirectoryWatch>, IoError> FileSystem::watch_directory(const Path&) {
  return std::unexpected(io_error_from_errno(EOPNOTSUPP));
}

std::expected<std::uint32_t, IoError> FileSystem::file_system_type(const Path&) {
  return std::unexpected(io_error_from_errno(EOPNOTSUPP));
}

}  // namespace kestrum::platform
