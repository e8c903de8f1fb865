// Watching a directory through inotify: entries created, removed, moved and changed, and the
// directory's own attributes, moves and removal. The descriptor never blocks; an overflowed
// queue or an event of the directory itself tells the watcher that it must list again.
// inotify hears only what this machine's kernel does to the directory through this mount: on
// NFS, SMB, a FUSE mount and the like, what the server, another machine or the daemon behind
// the mount changes raises no event, nor on an overlay what changes in its layers. So the file system's type (statfs) is answered here too, and the memories
// built on a watch take theirs only where that type says no change goes unheard.
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix_file_system.hpp"
#include "platform/retry_interrupted.hpp"

namespace kestrum::platform {

namespace {

constexpr std::uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class InotifyWatch final : public DirectoryWatch {
 public:
  explicit InotifyWatch(int descriptor) : descriptor_(descriptor) {}
  ~InotifyWatch() override { ::close(descriptor_); }
  InotifyWatch(const InotifyWatch&) = delete;
  InotifyWatch& operator=(const InotifyWatch&) = delete;

  std::expected<DirectoryChanges, IoError> take_changes() override {
    DirectoryChanges changes;
    alignas(struct inotify_event) char buffer[16384];
    while (true) {
      const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return changes;
        return std::unexpected(io_error_from_errno(errno));
      }
      if (got == 0) return changes;
      for (ssize_t at = 0; at < got;) {
        struct inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        if (event.len > 0) {
          const char* name = buffer + at + sizeof event;
          changes.names.emplace_back(name, ::strnlen(name, event.len));
        } else if (event.mask & (IN_Q_OVERFLOW | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
          changes.lost = true;
        }
        if (event.mask & IN_Q_OVERFLOW) changes.lost = true;
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
  }

 private:
  int descriptor_;
};

}  // namespace

std::expected<std::unique_ptr<DirectoryWatch>, IoError> PosixFileSystem::watch_directory(const Path& path) {
  const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor < 0) return std::unexpected(io_error_from_errno(errno));
  if (::inotify_add_watch(descriptor, path.c_str(), kWatchedEvents) < 0) {
    const int code = errno;
    ::close(descriptor);
    return std::unexpected(io_error_from_errno(code));
  }
  return std::make_unique<InotifyWatch>(descriptor);
}

std::expected<std::uint32_t, IoError> PosixFileSystem::file_system_type(const Path& path) {
  struct ::statfs info {};
  if (retry_interrupted([&] { return ::statfs(path.c_str(), &info); }) < 0) {
    return std::unexpected(io_error_from_errno(errno));
  }
  // f_type is a signed word: on a 32-bit system the larger magic numbers come out negative.
  return static_cast<std::uint32_t>(info.f_type);
}

}  // namespace kestrum::platform
