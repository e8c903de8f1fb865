// Every name is looked up once, from the manual folder's descriptor: openat2 resolves the whole
// request beneath it and refuses a link at any step, so a folder swapped for a link while the
// page is asked for cannot take the answer outside. Where the kernel has no openat2, or a
// seccomp filter refuses it, each folder is opened from the descriptor of the one before
// without following a link, and the page last. The type is judged on the opened file (fstat),
// so nothing named between a look and an open can differ from what is sent. A hard link is a
// regular file like any other: package systems hard-link identical files, and writing inside
// the installed folder already takes the installer's rights.
#include "shell/manual_files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <expected>
#include <optional>
#include <vector>

#include "app/commands/command_helpers.hpp"
#include "base/ascii_case.hpp"
#include "platform/retry_interrupted.hpp"

namespace kestrum::shell {
namespace {

using platform::retry_interrupted;
using platform::UniqueDescriptor;


ManualPage refusal(int status, std::string text) { return {status, "text/plain", std::move(text) + "\n", {}, 0}; }

ManualPage not_found() { return refusal(404, "Not found: no such page in the user manual."); }

// The errors of a name that is not there, or not to be opened, as opposed to a failing open.
// EXDEV is openat2's answer to a name that would resolve outside the folder, ELOOP to a link on
// the way, ENXIO to a socket or a device without its hardware.
bool names_no_page(int code) {
  return code == ENOENT || code == ENOTDIR || code == ELOOP || code == EACCES || code == EPERM ||
         code == ENAMETOOLONG || code == EXDEV || code == ENXIO;
}

std::string content_type_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string_view::npos ? "" : base::to_ascii_lower(name.substr(dot + 1));
  if (extension == "html" || extension == "htm") return "text/html; charset=utf-8";
  if (extension == "css") return "text/css; charset=utf-8";
  if (extension == "png") return "image/png";
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// The request's components below the prefix, or none when one of them may not be opened.
std::optional<std::vector<std::string_view>> components(std::string_view relative) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t slash = relative.find('/');
    std::string_view part = relative.substr(0, slash);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos) return std::nullopt;
    parts.push_back(part);
    if (slash == std::string_view::npos) return parts;
    relative.remove_prefix(slash + 1);
  }
}

// O_NONBLOCK lets a FIFO open without a writer, to be refused by its type; a regular file
// ignores the flag.
constexpr int kPageFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

// Set once openat2 has been refused as a call (no such system call, or a filter's EPERM), so
// that later pages go straight to the chain.
std::atomic<bool> kernel_refuses_openat2{false};

// The page `relative` (the components joined by "/") beneath `folder`, or the call's errno;
// nullopt when the kernel refuses the call itself.
std::optional<std::expected<UniqueDescriptor, int>> open_resolved_beneath(int folder, const std::string& relative) {
  open_how how{};
  how.flags = kPageFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const int fd = retry_interrupted(
      [&] { return static_cast<int>(::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how)); });
  if (fd >= 0) return UniqueDescriptor(fd);
  if (errno == ENOSYS || errno == EPERM) {
    kernel_refuses_openat2.store(true, std::memory_order_relaxed);
    return std::nullopt;
  }
  return std::unexpected(errno);
}

std::expected<UniqueDescriptor, int> open_by_chain(int folder, const std::vector<std::string_view>& parts) {
  UniqueDescriptor held;  // the folder reached so far, once below `folder`
  int current = folder;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool page = i + 1 == parts.size();
    const std::string name(parts[i]);
    const int fd = retry_interrupted([&] { return ::openat(current, name.c_str(), page ? kPageFlags : kFolderFlags); });
    if (fd < 0) return std::unexpected(errno);
    held.reset(fd);
    current = fd;
  }
  return held;
}

}  // namespace

ManualPage open_manual_page(const std::filesystem::path& resource_dir, std::string_view request_path,
                            PageOpening opening) {
  if (!request_path.starts_with(kManualPrefix)) return not_found();
  std::string relative(request_path.substr(kManualPrefix.size()));
  if (relative.empty() || relative.ends_with('/')) relative += "index.html";
  auto parts = components(relative);
  if (!parts) return not_found();

  const std::filesystem::path manual = resource_dir / "manual";
  UniqueDescriptor folder(retry_interrupted([&] { return ::open(manual.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!folder) {
    if (errno == ENOENT || errno == ENOTDIR) return refusal(404, std::string(app::kManualMissingMessage));
    return refusal(500, "Unable to read this page of the user manual.");
  }

  std::optional<std::expected<UniqueDescriptor, int>> opened;
  if (opening == PageOpening::resolved_beneath && !kernel_refuses_openat2.load(std::memory_order_relaxed)) {
    opened = open_resolved_beneath(folder.get(), relative);
  }
  if (!opened) opened = open_by_chain(folder.get(), *parts);
  if (!*opened) {
    if (names_no_page(opened->error())) return not_found();
    return refusal(500, "Unable to read this page of the user manual.");
  }
  UniqueDescriptor page = std::move(**opened);
  struct ::stat info {};
  if (::fstat(page.get(), &info) != 0) return refusal(500, "Unable to read this page of the user manual.");
  if (!S_ISREG(info.st_mode)) return not_found();
  return {200, content_type_of(parts->back()), {}, std::move(page), static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace kestrum::shell
