// Walks the request's components from the manual folder: each folder on the way must be a real
// folder (not a link), and the page is read through the file-system port's no-follow read, which
// takes only a regular file and opens without blocking. So no name the request brings, and no
// link planted in the folder, can take the answer outside it.
#include "shell/manual_files.hpp"

#include <cerrno>
#include <optional>
#include <vector>

#include "base/ascii_case.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::shell {
namespace {

ManualFile not_found() { return {404, "text/plain", "Not found: no such page in the user manual.\n"}; }

// The errors of a name that is not there, or not to be opened, as opposed to a failing read.
bool names_no_page(int code) {
  return code == ENOENT || code == ENOTDIR || code == ELOOP || code == EACCES || code == EPERM ||
         code == ENAMETOOLONG;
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

}  // namespace

ManualFile read_manual_file(const std::filesystem::path& resource_dir, std::string_view request_path) {
  if (!request_path.starts_with(kManualPrefix)) return not_found();
  std::string relative(request_path.substr(kManualPrefix.size()));
  if (relative.empty() || relative.ends_with('/')) relative += "index.html";
  auto parts = components(relative);
  if (!parts) return not_found();

  platform::FileSystem& files = platform::posix_file_system();
  std::filesystem::path path = resource_dir / "manual";
  for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
    path /= (*parts)[i];
    auto status = files.lstat(path);
    if (!status || status->type != platform::FileType::directory) return not_found();
  }
  path /= parts->back();
  auto read = files.read_file_no_follow(path);
  if (!read) {
    if (names_no_page(read.error().code)) return not_found();
    return {500, "text/plain", "Unable to read this page of the user manual.\n"};
  }
  if (read->type != platform::FileType::regular) return not_found();
  return {200, content_type_of(parts->back()), std::move(read->bytes)};
}

}  // namespace kestrum::shell
