// Durable directory creation: finds the nearest existing ancestor, creates what is missing and
// flushes every created directory, then the ancestor holding the new entry. Refuses a path
// component that exists but is no directory, and a path none of whose ancestors exists.
#include <cerrno>

#include "platform/durable_directory.hpp"
#include "platform/durable_names.hpp"
#include "platform/durable_file.hpp"

namespace kestrum::platform {

std::expected<void, CommandError> create_directory_durably(FileSystem& file_system, const Path& directory,
                                                           std::string_view kind) {
  const Path requested = without_trailing_separator(directory);
  std::vector<Path> missing;  // the requested directory first, then its missing ancestors upwards
  Path existing;
  for (Path current = requested;;) {
    auto status = file_system.stat(current);
    if (status) {
      if (status->type != FileType::directory) return std::unexpected(directory_invalid_error(kind, current));
      existing = current;
      break;
    }
    // ENOTDIR: an ancestor is no directory; walking on finds it and names it.
    if (status.error().code != ENOENT && status.error().code != ENOTDIR) {
      return std::unexpected(io_step_error(kind, "inspect output directory ancestry", current, status.error()));
    }
    missing.push_back(current);
    auto parent = durable_parent(current);
    if (!parent) return std::unexpected(directory_no_ancestor_error(kind, requested));
    current = *parent;
  }

  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    auto made = file_system.mkdir(*it);
    if (!made && made.error().code == EEXIST) {
      if (auto status = file_system.stat(*it); status && status->type == FileType::directory) continue;
    }
    if (!made) return std::unexpected(io_step_error(kind, "create output directory", requested, made.error()));
  }
  for (const auto& created : missing) {
    if (auto synced = sync_directory(file_system, created); !synced) {
      return std::unexpected(io_step_error(kind, "sync created output directory", created, synced.error()));
    }
  }
  if (auto synced = sync_directory(file_system, existing); !synced) {
    return std::unexpected(io_step_error(kind, "sync existing output directory ancestor", existing, synced.error()));
  }
  if (missing.empty()) {
    if (auto parent = durable_parent(requested)) {
      if (auto synced = sync_directory(file_system, *parent); !synced) {
        return std::unexpected(io_step_error(kind, "sync output directory parent", *parent, synced.error()));
      }
    }
  }
  return {};
}

std::expected<void, CommandError> create_directory_durably(const Path& directory, std::string_view kind) {
  return create_directory_durably(default_durable_ports().file_system, directory, kind);
}

}  // namespace kestrum::platform
