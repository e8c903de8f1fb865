// Mirroring at save: the reference's global files are checked and copied into a staging
// folder beside the document, which then replaces the folder "reference" by the backup swap
// (the load restores an interrupted one from the backup), the previous copy set aside until
// the stage is committed or rolled back. Every failure but the last rename removes the
// staging folder; that one puts the previous copy back instead.
#include "application/references/mirror_support.hpp"
#include "application/references/reference_mirror.hpp"
#include "platform/create_directories.hpp"
#include "platform/durable_publication.hpp"

namespace kestrum::application {

using mirror_detail::EntryKind;
using mirror_detail::quoted;

std::expected<PortableReferenceStage, ReferenceCopyError> mirror_portable_reference(
    const platform::DurablePorts& ports, const std::optional<model::ReferenceAsset>& reference,
    const Path& document_folder, const std::optional<Path>& references_root) {
  if (!reference || !references_root) return PortableReferenceStage();
  platform::FileSystem& file_system = ports.file_system;

  const Path staging = document_folder / (".reference." + mirror_detail::new_token(ports.uuids) + ".tmp");
  auto created = platform::create_directories(file_system, staging);
  if (!created) {
    return std::unexpected(ReferenceCopyError{"Unable to create portable reference directory " + quoted(staging) +
                                              ": " + created.error().message});
  }
  const auto abandon = [&](ReferenceCopyError error) {
    mirror_detail::remove_tree(file_system, staging);
    return std::unexpected(std::move(error));
  };

  for (const ReferenceFile file : kReferenceFiles) {
    if (reference_file_relative_path(*reference, file) == nullptr) continue;
    auto global = reference_asset_file_path(*references_root, *reference, file);
    if (!global) return abandon(std::move(global.error()));
    if (!mirror_detail::is_regular(file_system, *global)) {
      return abandon(ReferenceCopyError{"Reference asset " + quoted(*global) +
                                        " is missing and cannot be copied into the document."});
    }
    if (file == ReferenceFile::raw) {
      if (auto matches = verify_reference_asset_hash(file_system, *global, reference->raw_image_sha256); !matches) {
        return abandon(std::move(matches.error()));
      }
    }
    if (auto copied = write_reference_asset(ports, *global, staging / std::string(portable_file_name(file))); !copied) {
      return abandon(std::move(copied.error()));
    }
  }

  const Path portable = mirror_detail::portable_folder(document_folder);
  std::optional<Path> backup;
  if (mirror_detail::entry_kind(file_system, portable) != EntryKind::missing) {
    backup = document_folder / (".reference." + mirror_detail::new_token(ports.uuids) + ".bak");
  }
  auto published = platform::publish_staged_folder(file_system, staging, portable, backup);
  if (!published) {
    const platform::PublishFailure& failure = published.error();
    switch (failure.step) {
      case platform::PublishStep::publish:
        return abandon(ReferenceCopyError{"Unable to publish portable reference directory " + quoted(portable) + ": " +
                                          failure.error.message});
      case platform::PublishStep::stage:
        return abandon(ReferenceCopyError{"Unable to stage portable reference directory " + quoted(portable) + ": " +
                                          failure.error.message});
      case platform::PublishStep::replace: {
        const std::string restore =
            failure.restore_error ? " Restore also failed: " + failure.restore_error->message + "." : "";
        return std::unexpected(ReferenceCopyError{"Unable to publish portable reference directory " + quoted(portable) +
                                                  ": " + failure.error.message + "." + restore});
      }
      default:
        break;  // the document folder's flush, below
    }
  }
  PortableReferenceStage stage(file_system, portable, std::move(backup));
  // Until the document folder is flushed the new copy may not outlive a power cut; a save
  // must not go on as if it would (dropping the stage rolls it back).
  if (!published) {
    return std::unexpected(ReferenceCopyError{"Unable to publish portable reference directory " + quoted(portable) +
                                              ": " + published.error().error.message});
  }
  return stage;
}

}  // namespace kestrum::application
