/*
 * Rebuilds a folder's manifest from two sources: the stored entries whose names are not given
 * again, and fresh hashes of the given files. The folder lock is held throughout, and recovery
 * runs before the stored manifest is looked for. The merged list is written in one last step, so a
 * failed check or hash returns before that write begins.
 */
#include "application/archive/write_result_manifest.hpp"

#include <algorithm>
#include <cerrno>

#include "application/archive/archive_error.hpp"
#include "application/archive/check_archive_source_file.hpp"
#include "application/archive/read_archive_artifact.hpp"
#include "application/archive/read_result_manifest.hpp"
#include "application/archive/recover_result_manifest_backups.hpp"
#include "application/archive/result_folder_lock.hpp"
#include "application/archive/result_manifest_texts.hpp"
#include "application/archive/validate_archive_artifact_name.hpp"
#include "application/archive/write_result_manifest_json.hpp"

namespace kestrum::application {
namespace {

model::CommandError previously_exported_changed_error(std::string_view name) {
  return archive_invalid_error("Previously exported artifact '" + std::string(name) +
                               "' has changed since it was recorded.");
}

// Kept and newly given files are both hashed through here, so a recorded hash and its later check
// are computed the same way. A read failure is passed on unchanged.
std::expected<std::string, model::CommandError> hash_of(platform::FileSystem& file_system,
                                                        const platform::Path& path) {
  auto bytes = read_archive_artifact(file_system, path);
  if (!bytes) return std::unexpected(bytes.error());
  return artifact_sha256(*bytes);
}

}  // namespace

std::expected<void, model::CommandError> write_result_manifest(const platform::DurablePorts& ports,
                                                               const platform::Path& folder,
                                                               const std::vector<std::string>& names) {
  const ResultFolderLock lock(folder);
  if (auto checked = check_archive_source_file(ports.file_system, folder); !checked) return checked;
  // This must come before the lstat below: if an interrupted commit left only a backup, the
  // manifest would look absent and its entries would be lost.
  if (auto recovered = recover_result_manifest_backups(ports, folder); !recovered) return recovered;

  std::vector<model::Artifact> entries;
  // Only a manifest that is surely absent starts an empty list: any other failure to look at
  // it would otherwise drop what earlier exports recorded.
  if (auto status = ports.file_system.lstat(folder / kResultManifestFileName); status) {
    auto stored = read_result_manifest(ports, folder, false);
    if (!stored) return std::unexpected(stored.error());
    for (model::Artifact& artifact : stored->files) {
      // Given names are left out so that their old hashes are not checked against files that were
      // just replaced. With a.csv and b.json stored and b.json given, only a.csv is kept here and
      // b.json is hashed anew below.
      if (std::ranges::find(names, artifact.name) == names.end()) entries.push_back(std::move(artifact));
    }
  } else if (status.error().code != ENOENT) {
    return std::unexpected(archive_io_error(status.error()));
  }

  for (const model::Artifact& kept : entries) {
    auto hash = hash_of(ports.file_system, folder / kept.name);
    if (!hash) return std::unexpected(hash.error());
    if (*hash != kept.sha256) return std::unexpected(previously_exported_changed_error(kept.name));
  }
  for (const std::string& name : names) {
    // The name is checked before it is joined to the folder, because joining an absolute path
    // would discard the folder.
    if (auto named = validate_archive_artifact_name(name); !named) return named;
    // Recorded, the manifest's own name would make every later read of the folder fail.
    if (name == kResultManifestFileName) return std::unexpected(archive_invalid_error(kArchiveArtifactNameMessage));
    auto hash = hash_of(ports.file_system, folder / name);
    if (!hash) return std::unexpected(hash.error());
    entries.push_back(model::Artifact{name, std::move(*hash)});
  }

  // unique drops only neighbouring repeats, so the sort has to come first: b, a, a becomes a, a, b
  // and then a, b.
  std::ranges::stable_sort(entries, {}, &model::Artifact::name);
  const auto repeated = std::ranges::unique(entries, {}, &model::Artifact::name);
  entries.erase(repeated.begin(), repeated.end());
  // Reached when no names are given and no stored entry was kept.
  if (entries.empty()) return std::unexpected(archive_invalid_error(kNoPersistedArtifactsMessage));
  return write_result_manifest_json(ports, folder / kResultManifestFileName,
                                    model::Manifest{model::kResultManifestSchemaVersion, std::move(entries)},
                                    kResultManifestKind);
}

}  // namespace kestrum::application
