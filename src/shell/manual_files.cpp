// Walks the request's components from the manual folder with openat, each opened without
// following a link, so that no name the request brings, and no link planted in the folder,
// can take the answer outside it.
#include "shell/manual_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "base/ascii_case.hpp"

namespace kestrum::shell {
namespace {

// The manual is a few pages and a style sheet; anything far larger is not one of its files.
constexpr off_t kLargestManualFile = 16 << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

ManualFile not_found() { return {404, "text/plain", "Not found: no such page in the user manual.\n"}; }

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

}  // namespace

ManualFile read_manual_file(const std::filesystem::path& resource_dir, std::string_view request_path) {
  if (!request_path.starts_with(kManualPrefix)) return not_found();
  std::string relative(request_path.substr(kManualPrefix.size()));
  if (relative.empty() || relative.ends_with('/')) relative += "index.html";
  auto parts = components(relative);
  if (!parts) return not_found();

  const std::filesystem::path folder = resource_dir / "manual";
  auto directory = std::make_unique<Descriptor>(
      ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory->get() < 0) return not_found();
  for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
    const std::string name((*parts)[i]);
    auto next = std::make_unique<Descriptor>(
        ::openat(directory->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next->get() < 0) return not_found();
    directory = std::move(next);
  }
  const std::string leaf(parts->back());
  // Not blocking: a FIFO planted under the name must not hold the worker.
  Descriptor file(::openat(directory->get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return not_found();
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kLargestManualFile) {
    return not_found();
  }
  ManualFile answer{200, content_type_of(leaf), {}};
  answer.body.resize(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  while (got < answer.body.size()) {
    const ssize_t read = ::read(file.get(), answer.body.data() + got, answer.body.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return {500, "text/plain", "Unable to read this page of the user manual.\n"};
    if (read == 0) break;  // shortened meanwhile: what it holds now
    got += static_cast<std::size_t>(read);
  }
  answer.body.resize(got);
  return answer;
}

}  // namespace kestrum::shell
