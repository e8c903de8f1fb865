// The POSIX file-system port: thin wrappers over open/write/fsync/rename/… that answer errno
// as values. Interrupted calls are repeated; no other failure is hidden or retried.
#include "platform/posix_file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/retry_interrupted.hpp"

namespace kestrum::platform {

namespace {

std::unexpected<IoError> last_error() { return std::unexpected(io_error_from_errno(errno)); }

FileStatus to_status(const struct ::stat& info) {
  FileStatus status;
  if (S_ISREG(info.st_mode)) {
    status.type = FileType::regular;
  } else if (S_ISDIR(info.st_mode)) {
    status.type = FileType::directory;
  } else if (S_ISLNK(info.st_mode)) {
    status.type = FileType::symlink;
  }
  status.size = static_cast<std::uint64_t>(info.st_size);
  status.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  return status;
}

// The type readdir gives for free; some file systems give none (DT_UNKNOWN).
std::optional<FileType> listed_type(unsigned char type) {
  switch (type) {
    case DT_REG: return FileType::regular;
    case DT_DIR: return FileType::directory;
    case DT_LNK: return FileType::symlink;
    case DT_UNKNOWN: return std::nullopt;
    default: return FileType::other;
  }
}

// Closes the descriptor in every case.
// Read straight into the text at the size the file had when opened, so the bytes are copied
// once; the file may still grow or shrink, so the end is where a read gives nothing.
std::expected<std::string, IoError> read_to_end_and_close(int fd, std::size_t size_hint) {
  std::string content;
  std::size_t used = 0;
  content.resize(std::max<std::size_t>(size_hint + 1, 4096));
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2);
    const ssize_t got = ::read(fd, content.data() + used, content.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      return std::unexpected(io_error_from_errno(saved));
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  content.resize(used);
  return content;
}

// What a read found under a name: an open descriptor when it is a regular file (-1 otherwise).
struct OpenedForReading {
  int fd = -1;
  FileType type = FileType::other;
  std::size_t size = 0;
};

// Every read opens this way. O_NONBLOCK lets a FIFO open without a writer (a regular file
// ignores the flag), and the type is judged on the opened file, so a name changed between a
// caller's look and this open cannot lead the read to a FIFO or a device that never ends.
std::expected<OpenedForReading, IoError> open_for_reading(const Path& path, int extra_flags) {
  const int fd =
      retry_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extra_flags); });
  if (fd < 0) {
    // O_NOFOLLOW answers ELOOP exactly when the last component is a link.
    if (errno == ELOOP && (extra_flags & O_NOFOLLOW) != 0) return OpenedForReading{-1, FileType::symlink};
    // A socket, or a device without its hardware; a regular file never answers it.
    if (errno == ENXIO) return OpenedForReading{-1, FileType::other};
    return last_error();
  }
  struct ::stat info {};
  if (::fstat(fd, &info) < 0) {
    const int saved = errno;
    ::close(fd);
    return std::unexpected(io_error_from_errno(saved));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return OpenedForReading{-1, to_status(info).type};
  }
  return OpenedForReading{fd, FileType::regular, static_cast<std::size_t>(info.st_size)};
}

std::expected<OpenedForReading, IoError> open_regular_file(const Path& path, int extra_flags) {
  auto opened = open_for_reading(path, extra_flags);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (opened->type == FileType::directory) return std::unexpected(io_error_from_errno(EISDIR));
  if (opened->type != FileType::regular) return std::unexpected(not_regular_file_error());
  return *opened;
}

std::expected<int, IoError> open_regular(const Path& path, int extra_flags) {
  auto opened = open_regular_file(path, extra_flags);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return opened->fd;
}

}  // namespace

std::expected<FileHandle, IoError> PosixFileSystem::open(const Path& path) {
  auto fd = open_regular(path, 0);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return FileHandle{*fd};
}

std::expected<FileHandle, IoError> PosixFileSystem::open_no_follow(const Path& path) {
  auto fd = open_regular(path, O_NOFOLLOW);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return FileHandle{*fd};
}

std::expected<FileHandle, IoError> PosixFileSystem::create_exclusive(const Path& path, std::uint32_t mode) {
  const int fd = retry_interrupted(
      [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)); });
  if (fd < 0) return last_error();
  return FileHandle{fd};
}

std::expected<void, IoError> PosixFileSystem::write(FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.id, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // Asking again would ask forever.
    if (written == 0) return std::unexpected(IoError{0, std::string(kWriteZeroMessage)});
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, IoError> PosixFileSystem::write_gathered(FileHandle file, std::span<const std::string_view> parts) {
  // One writev takes at most IOV_MAX parts; a short one is continued inside the part it ended
  // in. Nothing is allocated, so the call cannot fail for want of memory.
  std::array<::iovec, IOV_MAX> pending;
  std::size_t next = 0;
  std::size_t offset = 0;  // bytes of parts[next] already written
  while (next < parts.size()) {
    std::size_t count = 0;
    for (std::size_t i = next; i < parts.size() && count < pending.size(); ++i) {
      const std::string_view part = i == next ? parts[i].substr(offset) : parts[i];
      if (part.empty()) continue;
      pending[count++] = ::iovec{const_cast<char*>(part.data()), part.size()};
    }
    if (count == 0) break;
    const ssize_t written = ::writev(file.id, pending.data(), static_cast<int>(count));
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (written == 0) return std::unexpected(IoError{0, std::string(kWriteZeroMessage)});
    auto left = static_cast<std::size_t>(written);
    while (next < parts.size() && left >= parts[next].size() - offset) {
      left -= parts[next].size() - offset;
      offset = 0;
      ++next;
    }
    offset += left;
  }
  return {};
}

std::expected<std::string, IoError> PosixFileSystem::read_file(const Path& path) {
  auto opened = open_regular_file(path, 0);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return read_to_end_and_close(opened->fd, opened->size);
}

std::expected<NoFollowRead, IoError> PosixFileSystem::read_file_no_follow(const Path& path) {
  auto opened = open_for_reading(path, O_NOFOLLOW);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (opened->type != FileType::regular) return NoFollowRead{opened->type, {}};
  auto bytes = read_to_end_and_close(opened->fd, opened->size);
  if (!bytes) return std::unexpected(bytes.error());
  return NoFollowRead{FileType::regular, std::move(*bytes)};
}

std::expected<void, IoError> PosixFileSystem::fsync(FileHandle file) {
  if (retry_interrupted([&] { return ::fsync(file.id); }) < 0) return last_error();
  return {};
}

// Each file is flushed on a thread of its own, the first on the caller's: flushes waiting at
// the same moment are served by one journal commit where the device is busy, where one after
// the other would each wait for their own.
std::expected<void, FlushFailure> PosixFileSystem::fsync_together(std::span<const FileHandle> files) {
  std::vector<std::expected<void, IoError>> outcomes(files.size());
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(files.size() > 0 ? files.size() - 1 : 0);
    for (std::size_t i = 1; i < files.size(); ++i) {
      try {
        helpers.emplace_back([this, &outcomes, files, i] { outcomes[i] = fsync(files[i]); });
      } catch (const std::system_error&) {
        outcomes[i] = fsync(files[i]);  // no thread to be had: this one is flushed in turn
      }
    }
    if (!files.empty()) outcomes[0] = fsync(files[0]);
  }
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (!outcomes[i]) return std::unexpected(FlushFailure{i, std::move(outcomes[i].error())});
  }
  return {};
}

std::expected<void, IoError> PosixFileSystem::close(FileHandle file) {
  // Linux releases the descriptor even when close reports EINTR, so it is never repeated.
  if (::close(file.id) < 0 && errno != EINTR) return last_error();
  return {};
}

std::expected<void, IoError> PosixFileSystem::rename(const Path& from, const Path& to) {
  if (::rename(from.c_str(), to.c_str()) < 0) return last_error();
  return {};
}

std::expected<void, IoError> PosixFileSystem::unlink(const Path& path) {
  if (::unlink(path.c_str()) < 0) return last_error();
  return {};
}

std::expected<void, IoError> PosixFileSystem::mkdir(const Path& path) {
  if (::mkdir(path.c_str(), 0777) < 0) return last_error();
  return {};
}

std::expected<void, IoError> PosixFileSystem::rmdir(const Path& path) {
  if (::rmdir(path.c_str()) < 0) return last_error();
  return {};
}

std::expected<void, IoError> PosixFileSystem::sync_directory(const Path& path) {
  const int fd = retry_interrupted(
      [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return last_error();
  if (retry_interrupted([&] { return ::fsync(fd); }) < 0) {
    const int saved = errno;
    ::close(fd);
    return std::unexpected(io_error_from_errno(saved));
  }
  ::close(fd);
  return {};
}

std::expected<std::vector<DirectoryEntry>, IoError> PosixFileSystem::list_directory(const Path& path) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return last_error();
  std::vector<DirectoryEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      const int saved = errno;
      ::closedir(directory);
      if (saved != 0) return std::unexpected(io_error_from_errno(saved));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back(DirectoryEntry{std::string(name), listed_type(entry->d_type)});
  }
  return entries;
}

std::expected<FileStatus, IoError> PosixFileSystem::stat(const Path& path) {
  struct ::stat info {};
  if (::stat(path.c_str(), &info) < 0) return last_error();
  return to_status(info);
}

std::expected<FileStatus, IoError> PosixFileSystem::lstat(const Path& path) {
  struct ::stat info {};
  if (::lstat(path.c_str(), &info) < 0) return last_error();
  return to_status(info);
}

std::expected<std::int64_t, IoError> PosixFileSystem::modification_time(const Path& path) {
  auto status = stat(path);
  if (!status) return std::unexpected(status.error());
  return status->modified_ns;
}

std::expected<std::size_t, IoError> PosixFileSystem::read(FileHandle file, std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(file.id, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return last_error();
  }
}

std::expected<FileHandle, IoError> PosixFileSystem::create_unnamed(const Path& directory, std::uint32_t mode) {
  const int fd = retry_interrupted(
      [&] { return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode)); });
  if (fd < 0) return last_error();
  return FileHandle{fd};
}

// linkat with AT_EMPTY_PATH needs a privilege; naming the descriptor through /proc does not.
std::expected<void, IoError> PosixFileSystem::link(FileHandle file, const Path& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.id);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) < 0) return last_error();
  return {};
}

std::expected<void, IoError> PosixFileSystem::flock(FileHandle file) {
  if (retry_interrupted([&] { return ::flock(file.id, LOCK_EX | LOCK_NB); }) < 0) return last_error();
  return {};
}

std::expected<FileStatus, IoError> PosixFileSystem::fstat(FileHandle file) {
  struct ::stat info {};
  if (::fstat(file.id, &info) < 0) return last_error();
  return to_status(info);
}

FileSystem& posix_file_system() {
  static PosixFileSystem instance;
  return instance;
}

std::expected<Path, IoError> PosixFileSystem::canonical(const Path& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return last_error();
  Path result(resolved);
  std::free(resolved);
  return result;
}

}  // namespace kestrum::platform
