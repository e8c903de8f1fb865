// A durable commit: the new bytes go to two synced temporary files; one becomes the recovery
// backup, the other the canonical file, one flush of their folder confirms both entries, and
// the backup is dropped. Refuses a path without a parent; never reports success before the
// content is on disk under its name.
//
// A large payload's two temporaries are written and flushed at the same time, through a port
// that takes calls from two threads: the second copy's flush then overlaps the first's instead
// of following it. Both are whole and flushed before the first rename, and a failure is answered
// as the order one after the other would answer it: the first temporary's before the second's.
#include <optional>
#include <system_error>
#include <thread>

#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"
#include "platform/durable_publication.hpp"

namespace kestrum::platform {

namespace {

constexpr std::string_view kPublishStep = "publish output file with write-through";

using Parts = std::span<const std::string_view>;

std::size_t size_of(Parts parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  return size;
}

// write_synced_temp_file for bytes given in parts, with its steps and failures. `created` tells
// whether the file was made (a failed creation may have met someone else's file).
std::expected<void, CommandError> write_synced_temp_parts(FileSystem& file_system, const Path& temp_path, Parts parts,
                                                          std::string_view kind, bool& created) {
  const Publication written = write_synced_files(file_system, std::span<const Path>(&temp_path, 1), parts);
  created = written || written.error().step != PublishStep::create;
  if (!written) {
    const std::string_view step =
        written.error().step == PublishStep::create ? "create temporary file" : "write temporary file";
    return std::unexpected(io_step_error(kind, step, temp_path, written.error().error));
  }
  return {};
}

// Below this size a second thread costs more than the overlap saves.
constexpr std::size_t kTemporariesAtOnceFrom = std::size_t{1} << 20;

// The commit's two temporaries, the canonical one first; each takes its UUID just before it is
// written when they are written one after the other, as a failed first one then takes no second.
struct Temporaries {
  Path canonical;
  Path commit;
};

std::expected<Temporaries, CommandError> write_both_temporaries(const DurablePorts& ports, const AuxiliaryNames& names,
                                                                Parts parts, std::string_view kind) {
  FileSystem& file_system = ports.file_system;
  Temporaries temps;
  bool first_created = false;
  bool second_created = false;
  temps.canonical = names.canonical_temp(ports.uuids.new_v4());
  if (size_of(parts) < kTemporariesAtOnceFrom || !file_system.serves_concurrent_calls()) {
    // Written one after the other and flushed together: nothing relies on either before both
    // renames, and a busy disk then serves both flushes with one journal commit.
    temps.commit = names.commit_temp(ports.uuids.new_v4());
    const Path paths[] = {temps.canonical, temps.commit};
    if (auto written = write_synced_temp_files(file_system, paths, parts, kind); !written) {
      return std::unexpected(std::move(written.error()));
    }
    return temps;
  }
  temps.commit = names.commit_temp(ports.uuids.new_v4());
  std::optional<std::expected<void, CommandError>> second;
  std::thread writer;
  try {
    writer = std::thread([&] { second = write_synced_temp_parts(file_system, temps.commit, parts, kind, second_created); });
  } catch (const std::system_error&) {
    // No thread to be had: the second is written after the first, below.
  }
  auto first = write_synced_temp_parts(file_system, temps.canonical, parts, kind, first_created);
  if (writer.joinable()) {
    writer.join();
  } else if (first) {
    second = write_synced_temp_parts(file_system, temps.commit, parts, kind, second_created);
  }
  if (!first) {
    // One after the other, the second would never have been begun.
    if (second_created) (void)file_system.unlink(temps.commit);
    return std::unexpected(std::move(first.error()));
  }
  if (!*second) return std::unexpected(std::move(second->error()));
  return temps;
}

std::expected<void, CommandError> commit_parts(const DurablePorts& ports, const Path& path, Parts parts,
                                               std::string_view kind) {
  if (!durable_parent(path)) return std::unexpected(output_path_invalid_error(kind, path));
  FileSystem& file_system = ports.file_system;
  const Path canonical = without_trailing_separator(path);
  const AuxiliaryNames names(canonical, kind);
  const Path& directory = names.directory();

  if (auto created = create_commit_directory_durably(ports, directory, kind); !created) return created;
  if (auto recovered = recover_interrupted_commit(ports, canonical, kind); !recovered) return recovered;

  auto temps = write_both_temporaries(ports, names, parts, kind);
  if (!temps) return std::unexpected(std::move(temps.error()));
  const Path& canonical_temp = temps->canonical;
  const Path& backup_temp = temps->commit;
  const Path backup = names.commit_backup();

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

}  // namespace

std::expected<void, CommandError> commit_file_durably(const DurablePorts& ports, const Path& path,
                                                      std::string_view bytes, std::string_view kind) {
  return commit_parts(ports, path, Parts(&bytes, 1), kind);
}

std::expected<void, CommandError> commit_file_durably(const DurablePorts& ports, const Path& path,
                                                      std::span<const std::string_view> parts, std::string_view kind) {
  return commit_parts(ports, path, parts, kind);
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
