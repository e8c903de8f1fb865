// An in-memory file system that keeps apart what a process sees and what the disk holds, to
// test what survives a power cut. A file's data reaches the disk only through fsync of that
// file; a directory's entries (creations, renames, removals in it) only through a sync of that
// directory. `power_cut` drops everything else. Paths are absolute; links are not modelled.
// Advisory locks belong to the handle that took them, as between two openings of a file;
// a power cut releases them with every handle. A directory watch hears of every entry change
// made through this file system; a power cut, or the directory moved or removed, ends what
// it knew. It models one local disk, which nothing else changes, so it reports itself as ext4
// and its watches are trusted. Safe to share between threads (each call is one step under a
// lock).
#pragma once

#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/file_system.hpp"

namespace kestrum::platform {

class CrashModelFileSystem final : public FileSystem {
 public:
  CrashModelFileSystem();

  // The simulated power cut: every write and every entry change not yet made durable is lost,
  // and every open file is gone. The file system stays usable, as after a reboot.
  void power_cut();

  std::expected<FileHandle, IoError> open(const Path& path) override;
  std::expected<FileHandle, IoError> open_no_follow(const Path& path) override;
  std::expected<FileHandle, IoError> create_exclusive(const Path& path, std::uint32_t mode = kNewFileMode) override;
  std::expected<void, IoError> write(FileHandle file, std::string_view bytes) override;
  std::expected<std::string, IoError> read_file(const Path& path) override;
  std::expected<NoFollowRead, IoError> read_file_no_follow(const Path& path) override;
  std::expected<void, IoError> fsync(FileHandle file) override;
  std::expected<void, IoError> close(FileHandle file) override;
  std::expected<void, IoError> rename(const Path& from, const Path& to) override;
  std::expected<void, IoError> unlink(const Path& path) override;
  std::expected<void, IoError> mkdir(const Path& path) override;
  std::expected<void, IoError> rmdir(const Path& path) override;
  std::expected<void, IoError> sync_directory(const Path& path) override;
  std::expected<std::vector<DirectoryEntry>, IoError> list_directory(const Path& path) override;
  std::expected<FileStatus, IoError> stat(const Path& path) override;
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

 private:
  friend class CrashModelWatch;

  struct Inode {
    bool directory = false;
    std::string data;
    std::string durable_data;
    std::int64_t modified_ns = 0;
    std::int64_t durable_modified_ns = 0;
    std::map<std::string, std::size_t> entries;
    std::map<std::string, std::size_t> durable_entries;
  };
  struct OpenFile {
    std::size_t inode;
    bool writable;
    std::size_t offset = 0;  // where the next read starts
  };
  struct Location {
    std::size_t parent;
    std::string name;
  };

  std::expected<std::size_t, IoError> resolve(const Path& path) const;
  std::expected<Location, IoError> locate(const Path& path) const;
  std::expected<OpenFile*, IoError> open_file(FileHandle file);
  std::size_t new_inode(bool directory);
  FileStatus status_of(std::size_t inode) const;
  // What every watch of `directory` hears of an entry change, and of the directory itself.
  void note_entry(std::size_t directory, const std::string& name);
  void note_lost(std::size_t directory);

  struct Watch {
    std::size_t inode;
    DirectoryChanges pending;
  };

  mutable std::mutex mutex_;
  std::vector<Inode> inodes_;  // index 0 is the root directory
  std::unordered_map<int, OpenFile> open_files_;
  std::unordered_map<std::size_t, int> locks_;  // inode -> the handle holding its lock
  std::unordered_map<int, Watch> watches_;
  int next_handle_ = 3;
  std::int64_t clock_ns_ = 1'000'000'000;
};

}  // namespace kestrum::platform
