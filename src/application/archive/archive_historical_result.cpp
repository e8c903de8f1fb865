/*
 * Takes one saved result from its id to a finished archive by checking and reading it here and
 * leaving the copy to archive_result_artifacts. The first step that fails ends the work, so no
 * archive folder is made before the id, the kind folder and the manifest have passed.
 */
#include "application/archive/archive_historical_result.hpp"

#include "application/archive/archive_result_artifacts.hpp"
#include "application/archive/check_archive_source_file.hpp"
#include "application/archive/historical_result_folder.hpp"
#include "application/archive/read_result_manifest.hpp"
#include "application/archive/result_folder_lock.hpp"
#include "application/archive/validate_auto_measurement_run_id.hpp"

namespace kestrum::application {

std::expected<model::HistoricalArchiveReceipt, model::CommandError> archive_historical_result(
    const platform::DurablePorts& ports, const platform::Clock& clock, const platform::Path& storage_folder,
    model::HistoricalResultKind kind, std::string_view id) {
  auto checked_id = validate_auto_measurement_run_id(id);
  if (!checked_id) return std::unexpected(checked_id.error());
  const platform::Path kind_folder = storage_folder / historical_result_folder(kind);
  if (auto checked = check_archive_source_file(ports.file_system, kind_folder); !checked) {
    return std::unexpected(checked.error());
  }
  // The result folder itself is not checked here, because read_result_manifest does that before it
  // opens anything.
  const platform::Path source = kind_folder / *checked_id;
  std::expected<model::Manifest, model::CommandError> manifest;
  {
    const ResultFolderLock lock(source);
    // Artifacts are not verified at this point: the copy hashes each one as it reads it, which
    // also catches a change made after this lock is released.
    manifest = read_result_manifest(ports, source, false);
  }
  if (!manifest) return std::unexpected(manifest.error());
  return archive_result_artifacts(ports, clock, source, storage_folder / kArchivesFolder, *manifest);
}

}  // namespace kestrum::application
