/*
 * Builds an archive in two phases: fill_staging copies and checks everything under a temporary
 * name, then one publication step gives the folder its final name. Errors from filling and from
 * most of publishing meet in `filled`, which decides between cleanup and the receipt. The caller
 * supplies a manifest it has already read; its hashes are what the copies are held to.
 */
#include "application/archive/archive_result_artifacts.hpp"

#include "application/archive/archive_error.hpp"
#include "application/archive/check_archive_source_file.hpp"
#include "application/archive/read_archive_artifact.hpp"
#include "application/archive/result_manifest_texts.hpp"
#include "application/archive/validate_archive_artifact_name.hpp"
#include "application/archive/write_result_manifest_json.hpp"
#include "base/utf8.hpp"
#include "platform/durable_file.hpp"
#include "platform/durable_publication.hpp"

namespace kestrum::application {
namespace {

// Stops at the first artifact that fails and leaves the partly filled folder behind; removing it
// is the caller's task.
std::expected<void, model::CommandError> fill_staging(const platform::DurablePorts& ports,
                                                      const platform::Path& source, const platform::Path& staging,
                                                      const model::Manifest& manifest) {
  for (const model::Artifact& artifact : manifest.files) {
    // The name is checked before it is joined to either path, whatever the caller has checked
    // already.
    if (auto named = validate_archive_artifact_name(artifact.name); !named) return named;
    auto bytes = read_archive_artifact(ports.file_system, source / artifact.name);
    if (!bytes) return std::unexpected(bytes.error());
    // The hash is taken from the same buffer that is written below, so the bytes compared are the
    // bytes archived, with no second read in between.
    auto hash = artifact_sha256(*bytes);
    if (!hash) return std::unexpected(hash.error());
    if (*hash != artifact.sha256) return std::unexpected(archive_invalid_error("A source artifact changed while archiving."));
    if (auto copied = platform::commit_file_durably(ports, staging / artifact.name, std::string_view(*bytes),
                                                    "archive_artifact");
        !copied) {
      return copied;
    }
  }
  // Written last, so the staging folder gets its manifest only after every artifact it lists has
  // been copied.
  return write_result_manifest_json(ports, staging / kResultManifestFileName, manifest, "archive_manifest");
}

}  // namespace

std::expected<model::HistoricalArchiveReceipt, model::CommandError> archive_result_artifacts(
    const platform::DurablePorts& ports, const platform::Clock& clock, const platform::Path& source,
    const platform::Path& archive_root, const model::Manifest& manifest) {
  platform::FileSystem& file_system = ports.file_system;
  if (auto made = platform::create_directory_durably(file_system, archive_root, "historical_archives"); !made) {
    return std::unexpected(made.error());
  }
  // Comes after the creation because the check needs an existing name: a root that is still
  // missing would be refused.
  if (auto checked = check_archive_source_file(file_system, archive_root); !checked) {
    return std::unexpected(checked.error());
  }
  // One UUID serves both names. With clock 1700000000000 and UUID U, staging is ".U.tmp" and the
  // final folder is "archive-1700000000000-U". Both lie in the archive root, so publishing only
  // renames within one directory.
  const std::string uuid = platform::uuid_hyphenated(ports.uuids.new_v4());
  const platform::Path staging = archive_root / ("." + uuid + ".tmp");
  if (auto made = file_system.mkdir(staging); !made) return std::unexpected(archive_io_error(made.error()));
  const platform::Path final_path =
      archive_root / ("archive-" + std::to_string(clock.wall_clock_ms()) + "-" + uuid);

  // The answer names a folder that must still be there after a power cut: the publication
  // flushes the archive root before it succeeds.
  auto filled = fill_staging(ports, source, staging, manifest);
  if (filled) {
    if (auto published = platform::publish_staged_folder(file_system, staging, final_path, std::nullopt); !published) {
      // The flush follows the rename, so at this step the staging name is already gone and there
      // is nothing to clean up. Failures at other steps go on to the removal below.
      if (published.error().step == platform::PublishStep::sync_folder) {
        return std::unexpected(archive_io_error(published.error().error));
      }
      filled = std::unexpected(archive_io_error(published.error().error));
    }
  }
  // The result of the removal is dropped on purpose, so the caller sees the error that stopped the
  // work and not one from the cleanup.
  if (!filled) {
    (void)platform::remove_directory_durably(file_system, staging, "historical_archives");
    return std::unexpected(filled.error());
  }
  // The path as text the way every receipt writes it: its bytes as UTF-8, each invalid sequence
  // replaced, the path itself untouched.
  return model::HistoricalArchiveReceipt{base::to_utf8_lossy(final_path.native()),
                                         static_cast<std::uint32_t>(manifest.files.size())};
}

}  // namespace kestrum::application
