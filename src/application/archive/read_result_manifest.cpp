/*
 * Loads a manifest in a fixed order: folder check, backup recovery, read, parse, then a pass over
 * the entries. Whatever fails first is returned, so a caller that gets a manifest can rely on its
 * schema and names. Whether the artifacts still match is known only when `verify` was set.
 */
#include "application/archive/read_result_manifest.hpp"

#include <string>

#include "application/archive/archive_error.hpp"
#include "application/archive/check_archive_source_file.hpp"
#include "application/archive/read_archive_artifact.hpp"
#include "application/archive/recover_result_manifest_backups.hpp"
#include "application/archive/result_folder_lock.hpp"
#include "application/archive/result_manifest_texts.hpp"
#include "application/archive/validate_archive_artifact_name.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::application {

model::CommandError changed_artifact_error(std::string_view name) {
  return archive_invalid_error("Saved result artifact '" + std::string(name) +
                               "' is missing or has changed since its export.");
}

std::expected<model::Manifest, model::CommandError> read_result_manifest(const platform::DurablePorts& ports,
                                                                         const platform::Path& folder, bool verify) {
  // Callers may already hold this folder's lock, and the recovery below takes it again. It covers
  // the artifact reads too, so manifest and artifacts are compared under one hold.
  const ResultFolderLock lock(folder);
  // Needed before the recovery, which treats a missing folder as success; here a missing folder is
  // an error.
  if (auto checked = check_archive_source_file(ports.file_system, folder); !checked) {
    return std::unexpected(checked.error());
  }
  if (auto recovered = recover_result_manifest_backups(ports, folder); !recovered) {
    return std::unexpected(recovered.error());
  }
  auto bytes = read_archive_artifact(ports.file_system, folder / kResultManifestFileName);
  if (!bytes) return std::unexpected(bytes.error());
  auto manifest = records::from_json_slice<model::Manifest>(*bytes);
  if (!manifest) return std::unexpected(archive_invalid_error(manifest.error().display()));
  // An empty list is refused with the same text as a foreign schema version, so no caller receives
  // a manifest without entries.
  if (manifest->schema_version != model::kResultManifestSchemaVersion || manifest->files.empty()) {
    return std::unexpected(archive_invalid_error(kUnsupportedManifestMessage));
  }
  for (const model::Artifact& artifact : manifest->files) {
    if (auto named = validate_archive_artifact_name(artifact.name); !named) return std::unexpected(named.error());
    // A manifest cannot record the hash of its own bytes, since writing it in would change them.
    // Such an entry is refused even without `verify`.
    if (artifact.name == kResultManifestFileName) return std::unexpected(changed_artifact_error(artifact.name));
    // Skips only the content: the loop still goes on to check the remaining names, and a missing
    // artifact goes unnoticed in this mode.
    if (!verify) continue;
    auto content = read_archive_artifact(ports.file_system, folder / artifact.name);
    if (!content) return std::unexpected(content.error());
    auto hash = artifact_sha256(*content);
    if (!hash) return std::unexpected(hash.error());
    // An exact text comparison, so a recorded hash in upper-case digits counts as a change.
    if (*hash != artifact.sha256) return std::unexpected(changed_artifact_error(artifact.name));
  }
  return std::move(*manifest);
}

}  // namespace kestrum::application
