// Durable removal of a committed file: recovers first, then deletes the file, its recovery
// backup and every legacy backup a later recovery could restore under its name, and syncs the
// folder. Refuses a path without a parent; every later failure names the canonical file.
#include <cerrno>

#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"

namespace kestrum::platform {

namespace {

constexpr std::string_view kRemoveStep = "durably remove committed file";

std::expected<void, IoError> unlink_if_present(FileSystem& file_system, const Path& path) {
  auto removed = file_system.unlink(path);
  if (!removed && removed.error().code != ENOENT) return removed;
  return {};
}

std::expected<void, IoError> remove_all(const DurablePorts& ports, const Path& canonical, const AuxiliaryNames& names) {
  FileSystem& file_system = ports.file_system;
  if (auto removed = unlink_if_present(file_system, canonical); !removed) return removed;
  if (auto removed = unlink_if_present(file_system, names.commit_backup()); !removed) return removed;
  // Without this a removed file (an ended batch's marker) would come back from a legacy backup.
  auto legacy = find_legacy_backups(ports, names, true, std::nullopt);
  if (!legacy) {
    if (legacy.error().code == ENOENT) return {};
    return std::unexpected(legacy.error());
  }
  if (legacy->replace_backup) {
    if (auto removed = unlink_if_present(file_system, *legacy->replace_backup); !removed) return removed;
  }
  for (const auto& backup : legacy->others) {
    if (auto removed = unlink_if_present(file_system, backup); !removed) return removed;
  }
  return {};
}

}  // namespace

std::expected<void, CommandError> remove_file_durably(const DurablePorts& ports, const Path& path,
                                                      std::string_view kind) {
  if (!durable_parent(path)) return std::unexpected(output_path_invalid_error(kind, path));
  const Path canonical = without_trailing_separator(path);
  const AuxiliaryNames names(canonical, kind);
  if (auto recovered = recover_interrupted_commit(ports, canonical, kind); !recovered) return recovered;
  auto removed = remove_all(ports, canonical, names);
  if (removed) removed = sync_directory(ports.file_system, names.directory());
  if (!removed) return std::unexpected(io_step_error(kind, kRemoveStep, canonical, removed.error()));
  return {};
}

std::expected<void, CommandError> remove_file_durably(const Path& path, std::string_view kind) {
  return remove_file_durably(default_durable_ports(), path, kind);
}

}  // namespace kestrum::platform
