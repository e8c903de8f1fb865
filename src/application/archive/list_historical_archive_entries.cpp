/*
 * Scans the kind folders one after another, gathers an entry for each result whose manifest can be
 * read, and sorts the whole list by time at the end. Trouble with a single result only skips that
 * result, whereas a kind folder that is not a directory or cannot be listed ends the call with an
 * error. Each result folder is locked just while it is looked at.
 */
#include "application/archive/list_historical_archive_entries.hpp"

#include <algorithm>

#include "application/archive/archive_error.hpp"
#include "application/archive/check_archive_source_file.hpp"
#include "application/archive/historical_result_folder.hpp"
#include "application/archive/read_result_manifest.hpp"
#include "application/archive/result_folder_lock.hpp"
#include "application/archive/result_manifest_texts.hpp"
#include "application/archive/validate_auto_measurement_run_id.hpp"

namespace kestrum::application {
namespace {

// Rounds down, so 1,999,999 ns gives 1 ms. Times before the epoch become 0, since a cast of a
// negative value would wrap to a huge number and sort as newest.
std::uint64_t ms_of(std::int64_t ns) { return ns <= 0 ? 0 : static_cast<std::uint64_t>(ns / 1'000'000); }

}  // namespace

std::expected<std::vector<model::HistoricalArchiveEntry>, model::CommandError> list_historical_archive_entries(
    const platform::DurablePorts& ports, const platform::Path& storage_folder) {
  platform::FileSystem& file_system = ports.file_system;
  std::vector<model::HistoricalArchiveEntry> entries;
  for (const model::HistoricalResultKind kind : kHistoricalResultKinds) {
    const platform::Path kind_folder = storage_folder / historical_result_folder(kind);
    // A kind that has no folder yet is normal and adds nothing.
    if (!file_system.lstat(kind_folder)) continue;
    if (auto checked = check_archive_source_file(file_system, kind_folder); !checked) {
      return std::unexpected(checked.error());
    }
    auto listed = file_system.list_directory(kind_folder);
    if (!listed) return std::unexpected(archive_io_error(listed.error()));
    // Listing order is arbitrary on Linux; names in byte order make equal times come out the same.
    std::ranges::sort(*listed, {}, &platform::DirectoryEntry::name);
    for (const platform::DirectoryEntry& entry : *listed) {
      auto id = validate_auto_measurement_run_id(entry.name);
      // The validator returns an id of its own, and a name that differs from it is skipped. An id
      // listed here therefore leads archive_historical_result back to the same folder.
      if (!id || *id != entry.name) continue;
      const platform::Path folder = kind_folder / entry.name;
      auto status = file_system.lstat(folder);
      if (!status || status->type != platform::FileType::directory) continue;
      const ResultFolderLock lock(folder);
      // Without verification no artifact is opened, so a result whose artifacts have changed is
      // still listed. This read also recovers backups, which is why the manifest's time is taken
      // after it and under the same lock.
      if (!read_result_manifest(ports, folder, false)) continue;
      auto manifest_status = file_system.lstat(folder / kResultManifestFileName);
      if (!manifest_status) continue;
      entries.push_back(model::HistoricalArchiveEntry{kind, entry.name, ms_of(manifest_status->modified_ns)});
    }
  }
  // Stability matters for equal times: they keep the scan order, by kind and then by name. With
  // the same millisecond, Workflow "b" stays ahead of Inspection "a".
  std::ranges::stable_sort(entries, std::ranges::greater{}, &model::HistoricalArchiveEntry::created_at_ms);
  return entries;
}

}  // namespace kestrum::application
