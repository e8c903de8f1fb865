// The request's path becomes the names below the manual folder, each refused that could climb
// out of it or name nothing; the page is then opened beneath the folder's descriptor
// (platform/open_beneath.hpp), so that no link, and no folder swapped for one while the page is
// asked for, can take the answer outside. What the open finds is answered as a page only when
// it is a regular file.
#include "shell/manual_files.hpp"

#include <cerrno>
#include <optional>
#include <vector>

#include "app/commands/manual_texts.hpp"
#include "base/ascii_case.hpp"

namespace kestrum::shell {
namespace {

constexpr std::string_view kIndexPage = "index.html";

ManualPage refusal(int status, std::string text) { return {status, "text/plain", std::move(text) + "\n", {}, 0}; }

ManualPage not_found() { return refusal(404, "Not found: no such page in the user manual."); }

// The desktop's command answers the same for the same install.
ManualPage manual_missing() { return refusal(404, std::string(app::kManualMissingMessage)); }

ManualPage unreadable() { return refusal(500, "Unable to read this page of the user manual."); }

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

}  // namespace

ManualPage open_manual_page(const std::filesystem::path& resource_dir, std::string_view request_path,
                            platform::BeneathWalk walk) {
  if (!request_path.starts_with(kManualPrefix)) return not_found();
  std::string relative(request_path.substr(kManualPrefix.size()));
  if (relative.empty() || relative.ends_with('/')) relative += kIndexPage;
  auto parts = components(relative);
  if (!parts) return not_found();
  // The folder's own index is the manual, where the desktop opens it: without it the manual is
  // missing, whatever pages remain. A lower folder's index is one page among others.
  const bool manual_index = relative == kIndexPage;
  auto no_page = [manual_index] { return manual_index ? manual_missing() : not_found(); };

  auto folder = platform::open_folder(resource_dir / "manual");
  if (!folder) {
    if (folder.error().code == ENOENT || folder.error().code == ENOTDIR) return manual_missing();
    return unreadable();
  }
  auto opened = platform::open_beneath(folder->get(), *parts, walk);
  if (!opened) return names_no_page(opened.error().code) ? no_page() : unreadable();
  if (opened->type != platform::FileType::regular) return no_page();
  return {200, content_type_of(parts->back()), {}, std::move(opened->file), opened->size};
}

}  // namespace kestrum::shell
