// A file system that passes every call to another one, but answers the file-system type it is
// told (or fails to tell it) and watches without ever hearing a change. It stands for a mount
// whose folders a server or another machine changes: what the test does to the folder on disk
// is what happens there, unseen by the watch. Over the real file system it lets a test or a
// benchmark put a folder on NFS or a FUSE mount without mounting anything.
#pragma once

#include <expected>
#include <memory>

#include "platform/file_system.hpp"

namespace kestrum::platform::testing {

class ReportedTypeFileSystem final : public FileSystem {
 public:
  ReportedTypeFileSystem(FileSystem& inner, std::expected<std::uint32_t, IoError> type)
      : inner_(inner), type_(std::move(type)) {}

  std::expected<std::uint32_t, IoError> file_system_type(const Path&) override { return type_; }
  // The inner port's watch answers for a folder that cannot be watched; a watch it grants is
  // replaced by one that hears nothing.
  std::expected<std::unique_ptr<DirectoryWatch>, IoError> watch_directory(const Path& path) override {
    auto inner = inner_.watch_directory(path);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return std::make_unique<DeafWatch>();
  }

  bool serves_concurrent_calls() const override { return inner_.serves_concurrent_calls(); }
  std::expected<FileHandle, IoError> open(const Path& path) override { return inner_.open(path); }
  std::expected<FileHandle, IoError> open_no_follow(const Path& path) override { return inner_.open_no_follow(path); }
  std::expected<FileHandle, IoError> create_exclusive(const Path& path, std::uint32_t mode = kNewFileMode) override {
    return inner_.create_exclusive(path, mode);
  }
  std::expected<void, IoError> write(FileHandle file, std::string_view bytes) override {
    return inner_.write(file, bytes);
  }
  std::expected<void, IoError> write_gathered(FileHandle file, std::span<const std::string_view> parts) override {
    return inner_.write_gathered(file, parts);
  }
  std::expected<std::string, IoError> read_file(const Path& path) override { return inner_.read_file(path); }
  std::expected<NoFollowRead, IoError> read_file_no_follow(const Path& path) override {
    return inner_.read_file_no_follow(path);
  }
  std::expected<void, IoError> fsync(FileHandle file) override { return inner_.fsync(file); }
  std::expected<void, FlushFailure> fsync_together(std::span<const FileHandle> files) override {
    return inner_.fsync_together(files);
  }
  std::expected<void, IoError> close(FileHandle file) override { return inner_.close(file); }
  std::expected<void, IoError> rename(const Path& from, const Path& to) override { return inner_.rename(from, to); }
  std::expected<void, IoError> unlink(const Path& path) override { return inner_.unlink(path); }
  std::expected<void, IoError> mkdir(const Path& path) override { return inner_.mkdir(path); }
  std::expected<void, IoError> rmdir(const Path& path) override { return inner_.rmdir(path); }
  std::expected<void, IoError> sync_directory(const Path& path) override { return inner_.sync_directory(path); }
  std::expected<std::vector<DirectoryEntry>, IoError> list_directory(const Path& path) override {
    return inner_.list_directory(path);
  }
  std::expected<FileStatus, IoError> stat(const Path& path) override { return inner_.stat(path); }
  std::expected<FileStatus, IoError> lstat(const Path& path) override { return inner_.lstat(path); }
  std::expected<std::int64_t, IoError> modification_time(const Path& path) override {
    return inner_.modification_time(path);
  }
  std::expected<std::size_t, IoError> read(FileHandle file, std::span<char> buffer) override {
    return inner_.read(file, buffer);
  }
  std::expected<FileHandle, IoError> create_unnamed(const Path& directory, std::uint32_t mode = kNewFileMode) override {
    return inner_.create_unnamed(directory, mode);
  }
  std::expected<void, IoError> link(FileHandle file, const Path& path) override { return inner_.link(file, path); }
  std::expected<void, IoError> flock(FileHandle file) override { return inner_.flock(file); }
  std::expected<FileStatus, IoError> fstat(FileHandle file) override { return inner_.fstat(file); }
  std::expected<Path, IoError> canonical(const Path& path) override { return inner_.canonical(path); }

 private:
  class DeafWatch final : public DirectoryWatch {
   public:
    std::expected<DirectoryChanges, IoError> take_changes() override { return DirectoryChanges{}; }
  };

  FileSystem& inner_;
  std::expected<std::uint32_t, IoError> type_;
};

}  // namespace kestrum::platform::testing
