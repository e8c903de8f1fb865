// flock without waiting; the file is created empty and never written or truncated.
#include "shell/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kestrum::shell {

InstanceLock::~InstanceLock() {
  // A moved-from lock holds -1, so just the last owner closes the descriptor and with it gives up
  // the lock.
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::variant<InstanceLock, LockHeld>, InstanceLockError> acquire_instance_lock(
    const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    return std::unexpected(InstanceLockError{"Unable to create '" + directory.string() + "': " + error.message()});
  }
  std::filesystem::path file = directory / kInstanceLockFileName;
  // Without O_CLOEXEC a program started by exec would inherit the descriptor, and the lock would
  // then outlast this process until that copy was closed too.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return std::unexpected(InstanceLockError{"Unable to open '" + file.string() + "': " + std::strerror(errno)});
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept before close, which may overwrite errno; both the held test and the error text need
    // flock's own cause.
    int cause = errno;
    ::close(fd);
    if (cause == EWOULDBLOCK) return LockHeld{};
    return std::unexpected(InstanceLockError{"Unable to lock '" + file.string() + "': " + std::strerror(cause)});
  }
  return InstanceLock(fd);
}

}  // namespace kestrum::shell
