// Durable directory removal: deletes the tree without following links, then flushes the parent.
// Refuses a path without a parent; a missing directory counts as removed.
#include <cerrno>

#include "platform/durable_directory.hpp"
#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"

namespace kestrum::platform {

namespace {

// Removes a directory tree; entries that vanish meanwhile count as removed.
std::expected<void, IoError> remove_tree(FileSystem& file_system, const Path& directory) {
  auto entries = file_system.list_directory(directory);
  if (!entries) return entries.error().code == ENOENT ? std::expected<void, IoError>{}
                                                      : std::unexpected(entries.error());
  for (const auto& entry : *entries) {
    const Path child = directory / entry.name;
    auto status = file_system.lstat(child);
    if (!status) {
      if (status.error().code == ENOENT) continue;
      return std::unexpected(status.error());
    }
    auto removed = status->type == FileType::directory ? remove_tree(file_system, child) : file_system.unlink(child);
    if (!removed && removed.error().code != ENOENT) return removed;
  }
  auto removed = file_system.rmdir(directory);
  if (!removed && removed.error().code != ENOENT) return removed;
  return {};
}

}  // namespace

std::expected<void, CommandError> remove_directory_durably(FileSystem& file_system, const Path& directory,
                                                           std::string_view kind) {
  const auto parent = durable_parent(directory);
  if (!parent) return std::unexpected(output_path_invalid_error(kind, directory));
  const Path requested = without_trailing_separator(directory);

  std::expected<void, IoError> removed;
  if (auto status = file_system.lstat(requested); !status) {
    if (status.error().code != ENOENT) removed = std::unexpected(status.error());
  } else if (status->type == FileType::directory) {
    removed = remove_tree(file_system, requested);
  } else if (status->type == FileType::symlink) {
    removed = file_system.unlink(requested);  // the link goes, never what it points to
  } else {
    removed = std::unexpected(io_error_from_errno(ENOTDIR));
  }
  if (!removed) return std::unexpected(io_step_error(kind, "remove directory", requested, removed.error()));

  if (auto synced = sync_directory(file_system, *parent); !synced) {
    return std::unexpected(io_step_error(kind, "sync removed directory parent", *parent, synced.error()));
  }
  return {};
}

std::expected<void, CommandError> remove_directory_durably(const DurablePorts& ports, const Path& directory,
                                                           std::string_view kind) {
  // Forgotten before the removal: a removal that fails half-way leaves nothing remembered.
  if (ports.durable_directories) ports.durable_directories->forget_tree(directory);
  return remove_directory_durably(ports.file_system, directory, kind);
}

std::expected<void, CommandError> remove_directory_durably(const Path& directory, std::string_view kind) {
  return remove_directory_durably(default_durable_ports().file_system, directory, kind);
}

}  // namespace kestrum::platform
