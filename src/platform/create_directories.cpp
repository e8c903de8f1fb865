// mkdir -p over the port: walk up to the nearest existing directory, then create downwards.
#include "platform/create_directories.hpp"

#include <cerrno>

namespace kestrum::platform {

std::expected<std::vector<Path>, IoError> create_directories(FileSystem& file_system, const Path& directory) {
  std::vector<Path> missing;  // the directory first, then its missing parents upwards
  for (Path current = directory;;) {
    auto status = file_system.stat(current);
    if (status) {
      if (status->type != FileType::directory) return std::unexpected(io_error_from_errno(ENOTDIR));
      break;
    }
    if (status.error().code != ENOENT && status.error().code != ENOTDIR) return std::unexpected(status.error());
    missing.push_back(current);
    Path parent = current.parent_path();
    if (parent.empty() || parent == current) break;
    current = std::move(parent);
  }
  std::vector<Path> created;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    auto made = file_system.mkdir(*it);
    if (made) {
      created.push_back(*it);
      continue;
    }
    if (made.error().code == EEXIST) {
      if (auto status = file_system.stat(*it); status && status->type == FileType::directory) continue;
    }
    return std::unexpected(made.error());
  }
  return created;
}

}  // namespace kestrum::platform
