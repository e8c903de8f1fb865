// The walk up to the nearest existing ancestor, then mkdir downwards. A directory made by
// another writer between the walk and the mkdir counts as made by us.
#include "platform/make_directories.hpp"

#include <cerrno>
#include <vector>

#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"

namespace kestrum::platform {

std::expected<MadeDirectories, DirectoryFailure> make_directories(FileSystem& file_system, const Path& directory,
                                                                  DirectorySync sync) {
  const Path requested = without_trailing_separator(directory);
  std::vector<Path> missing;  // the requested directory first, then its missing ancestors upwards
  Path existing;
  for (Path current = requested;;) {
    auto status = file_system.stat(current);
    if (status) {
      if (status->type != FileType::directory) {
        return std::unexpected(DirectoryFailure{DirectoryStep::not_directory, current, io_error_from_errno(ENOTDIR)});
      }
      existing = current;
      break;
    }
    // ENOTDIR: an ancestor is no directory; walking on finds it and names it.
    if (status.error().code != ENOENT && status.error().code != ENOTDIR) {
      return std::unexpected(DirectoryFailure{DirectoryStep::inspect, current, status.error()});
    }
    missing.push_back(current);
    auto parent = durable_parent(current);
    if (!parent) {
      return std::unexpected(DirectoryFailure{DirectoryStep::no_ancestor, requested, io_error_from_errno(ENOENT)});
    }
    current = *parent;
  }

  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    auto made = file_system.mkdir(*it);
    if (!made && made.error().code == EEXIST) {
      if (auto status = file_system.stat(*it); status && status->type == FileType::directory) continue;
    }
    if (!made) return std::unexpected(DirectoryFailure{DirectoryStep::create, *it, made.error()});
  }
  if (sync == DirectorySync::none || (missing.empty() && sync == DirectorySync::created)) {
    return MadeDirectories{missing.size(), existing};
  }
  for (const auto& created : missing) {
    if (created == requested) continue;  // new and empty: nothing in it to flush yet
    if (auto synced = sync_directory(file_system, created); !synced) {
      return std::unexpected(DirectoryFailure{DirectoryStep::sync_created, created, synced.error()});
    }
  }
  if (auto synced = sync_directory(file_system, existing); !synced) {
    return std::unexpected(DirectoryFailure{DirectoryStep::sync_ancestor, existing, synced.error()});
  }
  return MadeDirectories{missing.size(), existing};
}

}  // namespace kestrum::platform
