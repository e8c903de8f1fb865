// Recovery of an interrupted commit: republishes the file's recovery backup when one is left,
// else restores a legacy backup when the file is missing. Refuses a backup that is not a regular
// file; leaves temporary files where they are.
#include <cerrno>

#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"

namespace kestrum::platform {

namespace {

bool is_absent(const IoError& error) { return error.code == ENOENT || error.code == ENOTDIR; }

// Deletes a published backup, unflushed and ignoring a failure: the content under the
// canonical name is decided already, and a backup that comes back after a power cut holds that
// same content, which the next recovery publishes again.
void drop_backup(FileSystem& file_system, const Path& backup) { (void)file_system.unlink(backup); }

// Copies a backup into a fresh synced temporary file and publishes that over the canonical name
// (a rename of the backup itself would leave no backup if the publication went unconfirmed).
std::expected<EntryDurability, CommandError> republish(const DurablePorts& ports, const Path& canonical,
                                                       std::string_view kind, const Path& backup,
                                                       const Path& temp, std::string_view read_step) {
  auto bytes = ports.file_system.read_file(backup);
  if (!bytes) return std::unexpected(io_step_error(kind, read_step, backup, bytes.error()));
  if (auto written = write_synced_temp_file(ports.file_system, temp, *bytes, kind); !written) {
    return std::unexpected(written.error());
  }
  return publish_file_write_through(ports.file_system, temp, canonical, kind);
}

}  // namespace

std::expected<void, CommandError> recover_interrupted_commit(const DurablePorts& ports, const Path& path,
                                                             std::string_view kind) {
  if (!durable_parent(path)) return std::unexpected(output_path_invalid_error(kind, path));
  FileSystem& file_system = ports.file_system;
  const Path canonical = without_trailing_separator(path);
  const AuxiliaryNames names(canonical, kind);
  const Path& directory = names.directory();

  const auto directory_status = file_system.stat(directory);
  if (!directory_status || directory_status->type != FileType::directory) return {};

  const Path backup = names.commit_backup();
  if (auto status = file_system.lstat(backup); status) {
    if (status->type != FileType::regular) return std::unexpected(recovery_invalid_error(kind, backup));
    auto published = republish(ports, canonical, kind, backup, names.recovery_temp(ports.uuids.new_v4()),
                               "read durable replacement backup");
    if (!published) return std::unexpected(published.error());
    if (*published == EntryDurability::unconfirmed) {
      return std::unexpected(durable_commit_outcome_error(kind, canonical, kReasonRecoveryUnconfirmed));
    }
    drop_backup(file_system, backup);
    return {};
  } else if (!is_absent(status.error())) {
    // Unknown whether a backup is there: going on could publish over a newer commit's backup.
    return std::unexpected(io_step_error(kind, "read durable replacement backup", backup, status.error()));
  }

  if (auto status = file_system.stat(canonical); status && status->type == FileType::regular) {
    (void)file_system.unlink(names.legacy_backup());
    return {};
  }

  auto legacy = find_legacy_backups(ports, names, false, *directory_status);
  if (!legacy) {
    return std::unexpected(io_step_error(kind, "scan interrupted replacement backups", directory, legacy.error()));
  }
  std::optional<Path> chosen = legacy->replace_backup;
  if (!chosen && !legacy->others.empty()) chosen = legacy->others.back();
  if (!chosen) return {};

  auto published = republish(ports, canonical, kind, *chosen, names.legacy_recovery_temp(ports.uuids.new_v4()),
                             "read legacy replacement backup");
  if (!published) return std::unexpected(published.error());
  if (*published == EntryDurability::unconfirmed) {
    return std::unexpected(durable_commit_outcome_error(kind, canonical, kReasonLegacyRecoveryUnconfirmed));
  }
  (void)file_system.unlink(*chosen);
  (void)sync_directory(file_system, directory);
  return {};
}

std::expected<void, CommandError> recover_interrupted_commit(const Path& path, std::string_view kind) {
  return recover_interrupted_commit(default_durable_ports(), path, kind);
}

}  // namespace kestrum::platform
