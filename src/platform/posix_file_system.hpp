// The file-system port over the POSIX calls of Linux. Every call answers errno as an IoError;
// nothing is retried except interrupted calls and short writes.
#pragma once

#include "platform/file_system.hpp"

namespace kestrum::platform {

// Declares the overrides through which callers of the FileSystem port, such as the recovery and
// removal functions, reach the kernel. Failures come back as values, and a caller tells a missing
// entry from a real fault by the errno code in the error. The class keeps no record of the handles
// it gives out, so whoever opens a file must also close it.
class PosixFileSystem final : public FileSystem {
 public:
  std::expected<FileHandle, IoError> open(const Path& path) override;
  std::expected<FileHandle, IoError> open_no_follow(const Path& path) override;
  // A default argument follows the static type: a call through FileSystem& takes the mode declared
  // there, so the two defaults have to agree.
  std::expected<FileHandle, IoError> create_exclusive(const Path& path, std::uint32_t mode = kNewFileMode) override;
  std::expected<void, IoError> write(FileHandle file, std::string_view bytes) override;
  std::expected<void, IoError> write_gathered(FileHandle file, std::span<const std::string_view> parts) override;
  // Holds because the class has no fields; a mutable member added here would need its own locking.
  bool serves_concurrent_calls() const override { return true; }
  std::expected<std::string, IoError> read_file(const Path& path) override;
  std::expected<NoFollowRead, IoError> read_file_no_follow(const Path& path) override;
  std::expected<void, IoError> fsync(FileHandle file) override;
  std::expected<void, FlushFailure> fsync_together(std::span<const FileHandle> files) override;
  std::expected<void, IoError> close(FileHandle file) override;
  std::expected<void, IoError> rename(const Path& from, const Path& to) override;
  // A missing name must stay an ENOENT error: the durable removals read that code as already
  // removed.
  std::expected<void, IoError> unlink(const Path& path) override;
  std::expected<void, IoError> mkdir(const Path& path) override;
  std::expected<void, IoError> rmdir(const Path& path) override;
  std::expected<void, IoError> sync_directory(const Path& path) override;
  std::expected<std::vector<DirectoryEntry>, IoError> list_directory(const Path& path) override;
  std::expected<FileStatus, IoError> stat(const Path& path) override;
  // Describes a link itself, where stat describes its target. Tree removal relies on this to
  // unlink a linked directory instead of descending into it.
  std::expected<FileStatus, IoError> lstat(const Path& path) override;
  std::expected<std::int64_t, IoError> modification_time(const Path& path) override;
  std::expected<std::size_t, IoError> read(FileHandle file, std::span<char> buffer) override;
  std::expected<FileHandle, IoError> create_unnamed(const Path& directory, std::uint32_t mode = kNewFileMode) override;
  std::expected<void, IoError> link(FileHandle file, const Path& path) override;
  std::expected<void, IoError> flock(FileHandle file) override;
  std::expected<FileStatus, IoError> fstat(FileHandle file) override;
  std::expected<Path, IoError> canonical(const Path& path) override;
  std::expected<std::unique_ptr<DirectoryWatch>, IoError> watch_directory(const Path& path) override;
  std::expected<std::uint32_t, IoError> file_system_type(const Path& path) override;
};

// The process-wide real file system (stateless, safe to share between threads).
FileSystem& posix_file_system();

}  // namespace kestrum::platform
