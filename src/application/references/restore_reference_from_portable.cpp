// Restoring the global copy: each global file that is missing, and a global raw image that
// does not match the identity, is copied back from the document's portable copy, which must
// itself be a file (and, for the raw image, match).
#include "application/references/mirror_support.hpp"
#include "application/references/reference_mirror.hpp"

namespace kestrum::application {

using mirror_detail::quoted;

std::expected<void, ReferenceCopyError> restore_reference_from_portable(
    const platform::DurablePorts& ports, const std::optional<model::ReferenceAsset>& reference,
    const Path& document_folder, const std::optional<Path>& references_root) {
  if (!reference || !references_root) return {};
  platform::FileSystem& file_system = ports.file_system;
  for (const ReferenceFile file : kReferenceFiles) {
    if (reference_file_relative_path(*reference, file) == nullptr) continue;
    auto global = reference_asset_file_path(*references_root, *reference, file);
    if (!global) return std::unexpected(std::move(global.error()));
    if (mirror_detail::is_regular(file_system, *global) &&
        (file != ReferenceFile::raw ||
         verify_reference_asset_hash(file_system, *global, reference->raw_image_sha256))) {
      continue;
    }
    const Path portable = mirror_detail::portable_path(document_folder, file);
    if (mirror_detail::portable_kind(file_system, document_folder, file) != mirror_detail::EntryKind::regular) {
      return std::unexpected(ReferenceCopyError{"Reference asset " + quoted(*global) +
                                                " is missing, and portable copy " + quoted(portable) +
                                                " is unavailable."});
    }
    if (file == ReferenceFile::raw) {
      if (auto matches = verify_reference_asset_hash(file_system, portable, reference->raw_image_sha256); !matches) {
        return std::unexpected(std::move(matches.error()));
      }
    }
    if (auto copied = write_reference_asset(ports, portable, *global); !copied) return std::unexpected(std::move(copied.error()));
  }
  return {};
}

}  // namespace kestrum::application
