// The kernel's refusal of openat2 is remembered for the process, so that later opens go
// straight to the chain.
#include "platform/open_beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/retry_interrupted.hpp"

namespace kestrum::platform {
namespace {

// O_NONBLOCK lets a FIFO open without a writer, to be refused by its type.
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
// A folder on the way is only looked in, never listed: O_PATH asks for no right on the folder
// itself, and each name looked up from it needs the right to search it, as openat2 does, so a
// folder at 0711 serves a reader that is not its owner either way. With O_DIRECTORY a link is
// refused (ENOTDIR) rather than opened as a link, which O_PATH | O_NOFOLLOW alone would do.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

std::atomic<bool> kernel_refuses_openat2{false};

std::unexpected<IoError> last_error() { return std::unexpected(io_error_from_errno(errno)); }

// None when the kernel refuses the call itself.
std::optional<std::expected<UniqueDescriptor, IoError>> open_resolved_by_kernel(
    int folder, std::span<const std::string_view> components) {
  std::string relative;
  for (std::string_view name : components) relative.append(relative.empty() ? "" : "/").append(name);
  open_how how{};
  how.flags = kFileFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  // Glibc 2.36 has no wrapper for it.
  const int fd = retry_interrupted(
      [&] { return static_cast<int>(::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how)); });
  if (fd >= 0) return UniqueDescriptor(fd);
  if (errno == ENOSYS || errno == EPERM) {
    kernel_refuses_openat2.store(true, std::memory_order_relaxed);
    return std::nullopt;
  }
  return last_error();
}

std::expected<UniqueDescriptor, IoError> open_by_chain(int folder, std::span<const std::string_view> components) {
  UniqueDescriptor held;  // the folder reached so far, once below `folder`; the file at the end
  int current = folder;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string name(components[i]);
    const int flags = i + 1 == components.size() ? kFileFlags : kFolderFlags;
    const int fd = retry_interrupted([&] { return ::openat(current, name.c_str(), flags); });
    if (fd < 0) return last_error();
    held.reset(fd);
    current = fd;
  }
  return held;
}

}  // namespace

std::expected<UniqueDescriptor, IoError> open_folder(const Path& path) {
  const int fd = retry_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return last_error();
  return UniqueDescriptor(fd);
}

std::expected<OpenedBeneath, IoError> open_beneath(int folder, std::span<const std::string_view> components,
                                                   BeneathWalk walk) {
  if (components.empty()) return std::unexpected(io_error_from_errno(ENOENT));
  std::optional<std::expected<UniqueDescriptor, IoError>> opened;
  if (walk == BeneathWalk::resolved_by_kernel && !kernel_refuses_openat2.load(std::memory_order_relaxed)) {
    opened = open_resolved_by_kernel(folder, components);
  }
  if (!opened) opened = open_by_chain(folder, components);
  if (!*opened) return std::unexpected(std::move(opened->error()));
  UniqueDescriptor file = std::move(**opened);
  struct ::stat info {};
  if (::fstat(file.get(), &info) != 0) return last_error();
  if (S_ISREG(info.st_mode)) return OpenedBeneath{FileType::regular, std::move(file), static_cast<std::uint64_t>(info.st_size)};
  return OpenedBeneath{S_ISDIR(info.st_mode) ? FileType::directory : FileType::other, {}, 0};
}

}  // namespace kestrum::platform
