// Which stored raw image is valid: the first of the global and the portable one that
// matches the identity; for a legacy reference without an identity, the one both agree on,
// recorded in the caller's copy of the reference. Writes nothing.
#include "application/references/mirror_support.hpp"
#include "application/references/reference_mirror.hpp"
#include "application/references/verify_reference_image_hash.hpp"
#include "base/ascii_case.hpp"
#include "base/trim_white_space.hpp"

namespace kestrum::application {

// Gathers the raw images that exist as regular files, global first, and then takes one of two
// ways. With an identity, one matching image is enough, and a bad copy on the other side is left
// for recovery to repair. Without one, the images must agree, and their hash becomes the identity.
// The reference changes only at the very end, so a failure leaves it as it was.
std::expected<void, ReferenceCopyError> resolve_reference_copy(const platform::DurablePorts& ports,
                                                               std::optional<model::ReferenceAsset>& reference,
                                                               const Path& document_folder,
                                                               const std::optional<Path>& references_root) {
  if (!reference || !references_root) return {};
  platform::FileSystem& file_system = ports.file_system;
  auto global = reference_asset_file_path(*references_root, *reference, ReferenceFile::raw);
  if (!global) return std::unexpected(std::move(global.error()));
  std::vector<Path> candidates;
  if (mirror_detail::is_regular(file_system, *global)) candidates.push_back(*global);
  if (mirror_detail::portable_kind(file_system, document_folder, ReferenceFile::raw) ==
      mirror_detail::EntryKind::regular) {
    candidates.push_back(mirror_detail::portable_path(document_folder, ReferenceFile::raw));
  }
  if (candidates.empty())
    return std::unexpected(ReferenceCopyError{"Reference raw image is missing from both global and portable storage."});

  // An identity of nothing but white space counts as absent and takes the legacy way.
  const std::string_view identity = base::trim_white_space(reference->raw_image_sha256);
  if (!identity.empty()) {
    if (!is_sha256_identity(identity))
      return std::unexpected(ReferenceCopyError{std::string(kReferenceHashMissingMessage)});
    for (const Path& candidate : candidates) {
      // The reason for a failed check is dropped, so an unreadable global image still lets the
      // portable one decide.
      if (verify_reference_asset_hash(file_system, candidate, identity)) return {};
    }
    return std::unexpected(ReferenceCopyError{"No stored reference raw image matches its SHA-256 content identity."});
  }

  std::vector<std::string> hashes;
  for (const Path& candidate : candidates) {
    auto hash = hash_reference_asset_file(file_system, candidate);
    // Here a read error is final: with one image unread, agreement cannot be shown.
    if (!hash) return std::unexpected(std::move(hash.error()));
    hashes.push_back(std::move(*hash));
  }
  // A single image has nothing to disagree with, and its hash is taken as it stands.
  if (hashes.size() == 2 && !base::equals_ignoring_ascii_case(hashes[0], hashes[1])) {
    return std::unexpected(ReferenceCopyError{
        "Legacy global and portable reference images disagree; content identity cannot be migrated safely."});
  }
  // There is at least one hash, since an empty candidate list has already returned.
  reference->raw_image_sha256 = std::move(hashes.front());
  return {};
}

}  // namespace kestrum::application
