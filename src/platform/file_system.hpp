// The file-system port: every disk access of the durable operations goes through it, so tests
// can fail any step, stop a writer mid-way or model a power cut. Each implementation answers
// the operating system's own error as an IoError value. The one refusal of its own: a read
// opens a name without waiting and takes only a regular file, so no FIFO, socket, device or
// folder planted where a stored file belongs can hold a reader (and whatever lock it holds).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::platform {

using Path = std::filesystem::path;

// An operating-system failure: the errno value and its readable text.
struct IoError {
  int code = 0;
  std::string message;
  friend bool operator==(const IoError&, const IoError&) = default;
};

// Builds the error for an errno value, e.g. "No such file or directory (os error 2)".
IoError io_error_from_errno(int code);

// A write that the system accepted without taking a byte; no errno value stands for it.
inline constexpr std::string_view kWriteZeroMessage = "failed to write whole buffer";

// A read refused because the name leads to a FIFO, socket or device (a folder answers EISDIR);
// no errno value stands for it.
inline constexpr std::string_view kNotRegularFileMessage = "Not a regular file";
IoError not_regular_file_error();

// The permissions of a new file before the process's umask, unless its caller names others.
inline constexpr std::uint32_t kNewFileMode = 0666;

enum class FileType { regular, directory, symlink, other };

struct FileStatus {
  FileType type = FileType::other;
  std::uint64_t size = 0;
  // Last write time in nanoseconds since the Unix epoch.
  std::int64_t modified_ns = 0;
  // Together they name the file itself, whatever name reaches it.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// What a read that follows no link found under a name: its type, and its bytes only when it
// is a regular file (a link, directory, FIFO or device is named, never read).
struct NoFollowRead {
  FileType type = FileType::other;
  std::string bytes;
};

struct DirectoryEntry {
  // The entry's name as the directory stores it (bytes; not necessarily valid UTF-8).
  std::string name;
  // The type of the name itself (a link is a link), when the listing tells it; none when the
  // caller must ask lstat.
  std::optional<FileType> type;
};

// An open file of one FileSystem; only meaningful to the implementation that opened it.
struct FileHandle {
  int id = -1;
};

// The operations the port offers; fault injection and operation logs name them.
enum class FsOperation {
  open,
  open_no_follow,
  create_exclusive,
  write,
  read_file,
  read_file_no_follow,
  fsync,
  close,
  rename,
  unlink,
  mkdir,
  rmdir,
  sync_directory,
  list_directory,
  stat,
  lstat,
  modification_time,
  read,
  create_unnamed,
  link,
  flock,
  fstat,
  canonical,
  watch_directory,
  directory_changes,
  file_system_type,
};

std::string_view fs_operation_name(FsOperation operation);

// What a watched directory went through since the last look.
struct DirectoryChanges {
  // Entries created, removed, moved in or out, or whose attributes changed; a name may come
  // more than once. The name says only that the entry is worth looking at again.
  std::vector<std::string> names;
  // Changes were dropped (the queue overflowed), or the directory itself changed its
  // attributes, was moved or removed, or its watch ended: what the watcher knew of it is
  // stale, and the directory must be listed again through a new watch.
  bool lost = false;
};

// Which file of a flush of several failed first, in the order they were given, and why.
struct FlushFailure {
  std::size_t index = 0;
  IoError error;
};

// A watch of one directory's entries, from watch_directory; ends when destroyed.
class DirectoryWatch {
 public:
  virtual ~DirectoryWatch() = default;
  // Every change since the last call (or since the watch began), without waiting.
  virtual std::expected<DirectoryChanges, IoError> take_changes() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing regular file for reading, following links. The type is judged on the
  // opened file itself: a folder fails with EISDIR, anything else that is not a regular file
  // with not_regular_file_error(), without waiting for a FIFO's writer.
  virtual std::expected<FileHandle, IoError> open(const Path& path) = 0;
  // As `open`, through a name that must not be a link: a link fails as not a regular file.
  virtual std::expected<FileHandle, IoError> open_no_follow(const Path& path) = 0;
  // Creates a new file open for writing with `mode` (before the umask); an existing name
  // (file, link or directory) fails. Every implementation declares the same default.
  virtual std::expected<FileHandle, IoError> create_exclusive(const Path& path, std::uint32_t mode = kNewFileMode) = 0;
  // Writes every byte (short writes are continued) at the end of what was written before. A
  // write that takes no byte fails with code 0 and kWriteZeroMessage.
  virtual std::expected<void, IoError> write(FileHandle file, std::string_view bytes) = 0;
  // Writes the parts one after the other, as `write` writes them joined, without joining them
  // first (a file of many kept pieces is never copied into one buffer). This default joins
  // them and makes one `write`, so the test doubles log a gathered write as one write call.
  virtual std::expected<void, IoError> write_gathered(FileHandle file, std::span<const std::string_view> parts);
  // True when calls may come from several threads at once, each thread on files of its own. Only
  // then does a large durable commit write its two temporary files at the same time; the test
  // doubles answer false, so their call order (and every crash sweep over it) stays fixed.
  virtual bool serves_concurrent_calls() const { return false; }
  // Reads a whole regular file into memory, following links; refuses what `open` refuses.
  virtual std::expected<std::string, IoError> read_file(const Path& path) = 0;
  // Reads a whole file through a name that must not be a link. The type is judged on the opened
  // file itself, so a name swapped for a link between a look and the read cannot lead the read
  // elsewhere, and a FIFO is opened without waiting for a writer.
  virtual std::expected<NoFollowRead, IoError> read_file_no_follow(const Path& path) = 0;
  // Forces the file's data and metadata to the disk.
  virtual std::expected<void, IoError> fsync(FileHandle file) = 0;
  // Forces every file's data and metadata to the disk, as fsync of each would, and answers the
  // first failure in the files' order. The real file system flushes them at once, so a busy
  // device can serve them with one flush; a later file may be flushed even when an earlier
  // one failed. This default (the test doubles') flushes them one after the other in order
  // and stops at the first failure, so a fault or stop lands on a fixed call.
  virtual std::expected<void, FlushFailure> fsync_together(std::span<const FileHandle> files);
  virtual std::expected<void, IoError> close(FileHandle file) = 0;
  // Renames, replacing an existing file under `to`.
  virtual std::expected<void, IoError> rename(const Path& from, const Path& to) = 0;
  virtual std::expected<void, IoError> unlink(const Path& path) = 0;
  // Creates one directory; an existing name fails with EEXIST.
  virtual std::expected<void, IoError> mkdir(const Path& path) = 0;
  // Removes one empty directory.
  virtual std::expected<void, IoError> rmdir(const Path& path) = 0;
  // Opens the directory itself, forces its entries to the disk and closes it.
  virtual std::expected<void, IoError> sync_directory(const Path& path) = 0;
  // The directory's entries without "." and "..", in no particular order.
  virtual std::expected<std::vector<DirectoryEntry>, IoError> list_directory(const Path& path) = 0;
  // Status following links.
  virtual std::expected<FileStatus, IoError> stat(const Path& path) = 0;
  // Status of the name itself (a link is reported as a link).
  virtual std::expected<FileStatus, IoError> lstat(const Path& path) = 0;
  // Last write time in nanoseconds since the Unix epoch, following links.
  virtual std::expected<std::int64_t, IoError> modification_time(const Path& path) = 0;

  // Reads at most `buffer.size()` bytes from the file's position onwards; 0 at the end.
  virtual std::expected<std::size_t, IoError> read(FileHandle file, std::span<char> buffer) = 0;
  // Creates a file without a name in `directory`, open for writing; it vanishes when closed
  // unless `link` names it first. A file system without such files answers EOPNOTSUPP (older
  // kernels EISDIR), and the caller falls back to a named file.
  virtual std::expected<FileHandle, IoError> create_unnamed(const Path& directory,
                                                            std::uint32_t mode = kNewFileMode) = 0;
  // Gives the open file the name `path` as well; an existing name (of any kind) fails with
  // EEXIST, so a file made whole before it is named appears under the name only whole.
  virtual std::expected<void, IoError> link(FileHandle file, const Path& path) = 0;
  // Takes the exclusive advisory lock of the open file without waiting: EWOULDBLOCK while
  // another opening of the file holds it, in this process or another. Closing the handle (or
  // the process ending) releases it.
  virtual std::expected<void, IoError> flock(FileHandle file) = 0;
  // Status of the open file itself.
  virtual std::expected<FileStatus, IoError> fstat(FileHandle file) = 0;
  // The absolute path with every link, "." and ".." resolved (realpath); the name must exist.
  virtual std::expected<Path, IoError> canonical(const Path& path) = 0;
  // Starts watching the entries of a directory (links followed to it), whoever changes them
  // through this machine. A change is reported once it has happened, before the call that made
  // it returns. A change a server or another machine makes on a network or user-space file
  // system never reaches the watch, so a memory built on one takes it through
  // watch_if_complete (complete_watch.hpp), which asks file_system_type first. A file system
  // that cannot watch answers EOPNOTSUPP, and its caller lists the directory instead.
  virtual std::expected<std::unique_ptr<DirectoryWatch>, IoError> watch_directory(const Path& path);
  // The type of the file system that holds `path` (links followed): the magic number the kernel
  // reports as statfs's f_type (<linux/magic.h>), which fits 32 bits on every architecture. A
  // port that cannot tell answers EOPNOTSUPP, so no watch of it is trusted.
  virtual std::expected<std::uint32_t, IoError> file_system_type(const Path& path);
};

}  // namespace kestrum::platform
