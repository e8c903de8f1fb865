// A test file system that passes every call to another one, logs it, and at the Nth call of a
// chosen kind either fails that call with a chosen error or "stops": that call and every later
// one fail without touching the disk, as if the writing process had died at that moment.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/file_system.hpp"

namespace kestrum::platform {

enum class FaultAction {
  fail,  // this one call answers the error; later calls go through
  stop,  // this call and every later one answer an error and reach nothing
};

struct FaultRule {
  std::optional<FsOperation> operation;  // none: a call of any kind counts
  std::string path_contains;             // empty: any path; else a part of the call's path
                                         // (for a rename: of either path)
  int nth = 1;                           // the rule fires at its nth matching call (1-based)
  FaultAction action = FaultAction::fail;
  IoError error = io_error_from_errno(5);  // EIO
};

struct OperationRecord {
  FsOperation operation;
  Path path;         // for rename: the source
  Path second_path;  // for rename: the destination; else empty
  bool injected = false;
};

class FaultInjectingFileSystem final : public FileSystem {
 public:
  explicit FaultInjectingFileSystem(FileSystem& inner) : inner_(inner) {}

  void add_fault(FaultRule rule);
  void fail_at(FsOperation operation, int nth, int error_code = 5, std::string path_contains = {});
  void stop_at(std::optional<FsOperation> operation, int nth);
  // Called once when a stop rule fires, before the call answers (the crash harness's child
  // kills itself here, so the disk holds exactly what the earlier calls made of it).
  void set_on_stop(std::function<void()> on_stop);

  // Lets a durable commit write its two temporaries at the same time through this port, as it
  // does through the real one (off by default, so the order of the calls is fixed).
  void serve_concurrent_calls(bool allowed);
  bool serves_concurrent_calls() const override;

  bool stopped() const;
  // A copy of the calls so far (the port may be used from several threads).
  std::vector<OperationRecord> log() const;
  void clear_log();
  // Calls of one kind in the log (for order checks such as "flushes c, then b, then a").
  std::vector<Path> paths_of(FsOperation operation) const;

  std::expected<FileHandle, IoError> open(const Path& path) override;
  std::expected<FileHandle, IoError> open_no_follow(const Path& path) override;
  std::expected<FileHandle, IoError> create_exclusive(const Path& path, std::uint32_t mode = kNewFileMode) override;
  std::expected<void, IoError> write(FileHandle file, std::string_view bytes) override;
  std::expected<std::string, IoError> read_file(const Path& path) override;
  std::expected<NoFollowRead, IoError> read_file_no_follow(const Path& path) override;
  std::expected<void, IoError> fsync(FileHandle file) override;
  // Logged as one fsync per file, in order. With a rule armed the files are flushed one after
  // the other, so a fault or stop lands between two flushes; with none they go on together.
  std::expected<void, FlushFailure> fsync_together(std::span<const FileHandle> files) override;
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
  friend class FaultInjectingWatch;  // its changes are calls of this file system

  struct Rule {
    FaultRule rule;
    int seen;
    bool fired;
  };

  // Whether a call may still fail or stop: a rule not yet fired, or a stop already made.
  bool armed() const;
  // Logs the call and answers the injected error, if one applies.
  std::optional<IoError> intercept(FsOperation operation, const Path& path, const Path& second = {});
  Path path_of(FileHandle file) const;
  void remember(FileHandle file, const Path& path);
  void forget(FileHandle file);

  FileSystem& inner_;
  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  std::vector<OperationRecord> log_;
  std::unordered_map<int, Path> open_files_;
  std::function<void()> on_stop_;
  bool stopped_ = false;
  bool concurrent_ = false;
};

}  // namespace kestrum::platform
