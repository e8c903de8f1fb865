// A durable commit: the new bytes go to two synced temporary files; one becomes the recovery
// backup, the other the canonical file, one flush of their folder confirms both entries, and
// the backup is dropped. Refuses a path without a parent; never reports success before the
// content is on disk under its name.
#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"

namespace kestrum::platform {

namespace {

constexpr std::string_view kPublishStep = "publish output file with write-through";

}  // namespace

std::expected<void, CommandError> commit_file_durably(const DurablePorts& ports, const Path& path,
                                                      std::string_view bytes, std::string_view kind) {
  if (!durable_parent(path)) return std::unexpected(output_path_invalid_error(kind, path));
  FileSystem& file_system = ports.file_system;
  const Path canonical = without_trailing_separator(path);
  const AuxiliaryNames names(canonical, kind);
  const Path& directory = names.directory();

  if (auto created = create_commit_directory_durably(ports, directory, kind); !created) return created;
  if (auto recovered = recover_interrupted_commit(ports, canonical, kind); !recovered) return recovered;

  const Path canonical_temp = names.canonical_temp(ports.uuids.new_v4());
  const Path backup = names.commit_backup();
  const Path backup_temp = names.commit_temp(ports.uuids.new_v4());
  // Flushed together: nothing relies on either before both renames.
  const Path temps[] = {canonical_temp, backup_temp};
  if (auto written = write_synced_temp_files(file_system, temps, bytes, kind); !written) return written;

  // Both names live in one folder, so one flush after the two renames confirms both.
  if (auto renamed = file_system.rename(backup_temp, backup); !renamed) {
    (void)file_system.unlink(canonical_temp);
    (void)file_system.unlink(backup_temp);
    return std::unexpected(io_step_error(kind, kPublishStep, backup, renamed.error()));
  }
  if (!file_system.rename(canonical_temp, canonical)) {
    (void)file_system.unlink(canonical_temp);
    // The backup holds the new content; the next recovery publishes it.
    if (sync_directory(file_system, directory)) return std::unexpected(commit_recovery_pending_error(kind, canonical));
    return std::unexpected(
        durable_commit_outcome_error(kind, canonical, kReasonCanonicalFailedBackupUnconfirmed));
  }
  if (!sync_directory(file_system, directory)) {
    return std::unexpected(durable_commit_outcome_error(kind, canonical, kReasonNeitherConfirmed));
  }
  // Not flushed: a backup that comes back after a power cut holds what was published, and the
  // next recovery publishes the same content again.
  (void)file_system.unlink(backup);
  return {};
}

std::expected<void, CommandError> commit_file_durably(const Path& path, std::string_view bytes,
                                                      std::string_view kind) {
  return commit_file_durably(default_durable_ports(), path, bytes, kind);
}

std::expected<void, CommandError> commit_file_durably(const Path& path, std::span<const std::uint8_t> bytes,
                                                      std::string_view kind) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return commit_file_durably(default_durable_ports(), path, text, kind);
}

}  // namespace kestrum::platform
