// Recovering at load. First a portable copy that an interrupted save left out of step with
// its document is put back from the backup that save set aside (the one backup whose raw
// image matches the document); backups holding the same files byte for byte count as one,
// since restoring from either gives the same copy. Then the raw image is made equal on both
// sides from the side that matches the identity. Backup and staging folders stay.
#include <algorithm>

#include "application/references/mirror_support.hpp"
#include "application/references/reference_mirror.hpp"
#include "application/references/verify_reference_image_hash.hpp"
#include "base/trim_white_space.hpp"
#include "base/utf8.hpp"

namespace kestrum::application {

using mirror_detail::EntryKind;
using mirror_detail::quoted;

namespace {

// Recovery runs in a fixed order: choose a hash to search by, restore from a backup if the
// portable raw image fails that hash, let resolve_reference_copy settle the identity, then copy
// the matching raw image over the other side. Each step reads the disk again, so it sees what the
// step before wrote. A failed step ends recovery with its message, and files already written stay.
// A hash check that fails for whatever reason, an unreadable file included, counts as no match
// until the final check after a copy.
constexpr ReferenceFile kRestoreOrder[] = {ReferenceFile::annotated, ReferenceFile::metadata, ReferenceFile::raw};
constexpr const char* kNoMatchingImage = "No stored reference raw image matches its SHA-256 content identity.";

// Whether two backups would restore the same copy: each file the restore takes from a backup
// is a file in both or in neither, and equal where it is in both.
bool same_backup_files(platform::FileSystem& file_system, const model::ReferenceAsset& reference, const Path& a,
                       const Path& b) {
  for (const ReferenceFile file : kRestoreOrder) {
    if (reference_file_relative_path(reference, file) == nullptr) continue;
    const Path in_a = a / std::string(portable_file_name(file));
    const Path in_b = b / std::string(portable_file_name(file));
    const bool has_a = mirror_detail::is_regular(file_system, in_a);
    // A link or folder under the file's name counts as absent here, just as the restore would
    // treat it.
    if (has_a != mirror_detail::is_regular(file_system, in_b)) return false;
    if (!has_a) continue;
    auto bytes_a = file_system.read_file(in_a);
    auto bytes_b = file_system.read_file(in_b);
    // A file that cannot be read counts as a difference, so doubt ends in the ambiguity message
    // and not in a guess.
    if (!bytes_a || !bytes_b || *bytes_a != *bytes_b) return false;
  }
  return true;
}

// The backup of an interrupted save to restore from, none, or the ambiguity message.
std::expected<std::optional<Path>, ReferenceCopyError> find_backup(platform::FileSystem& file_system,
                                                                   const model::ReferenceAsset& reference,
                                                                   const Path& document_folder,
                                                                   std::string_view identity) {
  auto entries = file_system.list_directory(document_folder);
  if (!entries)
    return std::unexpected(
        ReferenceCopyError{"Unable to inspect interrupted reference mirrors: " + entries.error().message});
  std::vector<std::string> names;
  for (const auto& entry : *entries) {
    if (base::is_valid_utf8(entry.name) && is_portable_backup_name(entry.name)) names.push_back(entry.name);
  }
  // "First by name": listing order is arbitrary on Linux.
  std::sort(names.begin(), names.end());
  std::vector<Path> candidates;
  for (const std::string& name : names) {
    const Path folder = document_folder / name;
    // A link to a folder is skipped too, since lstat reports the link itself.
    if (mirror_detail::entry_kind(file_system, folder) != EntryKind::directory) continue;
    const Path raw = folder / std::string(portable_file_name(ReferenceFile::raw));
    if (!mirror_detail::is_regular(file_system, raw) || !verify_reference_asset_hash(file_system, raw, identity)) continue;
    candidates.push_back(folder);
  }
  // Having no backup is no error: the caller goes on with the copies it has.
  if (candidates.empty()) return std::optional<Path>();
  // Comparing with the first is enough, because byte equality carries over: if the second and the
  // third both equal the first, they equal each other.
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    if (!same_backup_files(file_system, reference, candidates.front(), candidates[i])) {
      return std::unexpected(ReferenceCopyError{
          "Multiple portable reference backups match this document; automatic recovery would be ambiguous."});
    }
  }
  return std::optional<Path>(candidates.front());
}

// Writes the portable files one by one, taking each from the backup or, where the backup lacks it,
// from global storage. A file the asset does not name is skipped, and one found in neither place
// ends the restore.
std::expected<void, ReferenceCopyError> restore_from_backup(const platform::DurablePorts& ports,
                                                            const model::ReferenceAsset& reference,
                                                            const Path& document_folder, const Path& references_root,
                                                            const Path& backup) {
  // The raw image comes last because recovery judges the portable copy by it alone. If the restore
  // stops after the annotated image, the portable raw image still fails the hash, so the next load
  // searches for the backup again.
  for (const ReferenceFile file : kRestoreOrder) {
    if (reference_file_relative_path(reference, file) == nullptr) continue;
    // Worked out even when the backup has the file, so an asset path that breaks the rule ends the
    // restore.
    auto global = reference_asset_file_path(references_root, reference, file);
    if (!global) return std::unexpected(std::move(global.error()));
    Path source = backup / std::string(portable_file_name(file));
    if (!mirror_detail::is_regular(ports.file_system, source)) {
      if (!mirror_detail::is_regular(ports.file_system, *global)) {
        return std::unexpected(ReferenceCopyError{"Reference asset '" + std::string(portable_file_name(file)) +
                                                  "' is missing from both its backup and global storage."});
      }
      source = *global;
    }
    if (auto copied = write_reference_asset(ports, source, mirror_detail::portable_path(document_folder, file));
        !copied) {
      return std::unexpected(std::move(copied.error()));
    }
  }
  return {};
}

}  // namespace

std::expected<void, ReferenceCopyError> recover_reference_mirrors(const platform::DurablePorts& ports,
                                                                  std::optional<model::ReferenceAsset>& reference,
                                                                  const Path& document_folder,
                                                                  const std::optional<Path>& references_root) {
  if (!reference || !references_root) return {};
  platform::FileSystem& file_system = ports.file_system;
  auto global_raw = reference_asset_file_path(*references_root, *reference, ReferenceFile::raw);
  if (!global_raw) return std::unexpected(std::move(global_raw.error()));
  const Path portable_raw = mirror_detail::portable_path(document_folder, ReferenceFile::raw);

  // Stays unset when the reference has no identity and there is no global raw image. Nothing could
  // then tell a matching backup from another, so the search is skipped.
  std::optional<std::string> search;
  if (!base::trim_white_space(reference->raw_image_sha256).empty()) {
    if (!is_sha256_identity(reference->raw_image_sha256))
      return std::unexpected(ReferenceCopyError{std::string(kReferenceHashMissingMessage)});
    search = reference->raw_image_sha256;
  } else if (mirror_detail::is_regular(file_system, *global_raw)) {
    // This hash only steers the backup search. Recording an identity is left to
    // resolve_reference_copy, which also compares the portable image.
    auto hash = hash_reference_asset_file(file_system, *global_raw);
    if (!hash) return std::unexpected(std::move(hash.error()));
    search = std::move(*hash);
  }

  if (search) {
    // The kind is tested before hashing, so an image reached through a linked folder does not
    // count as a match.
    const bool portable_matches =
        mirror_detail::portable_kind(file_system, document_folder, ReferenceFile::raw) == EntryKind::regular &&
        verify_reference_asset_hash(file_system, portable_raw, *search);
    // Listing a folder that is missing would fail the load, although the global copy may still be
    // valid.
    if (!portable_matches && mirror_detail::entry_kind(file_system, document_folder) == EntryKind::directory) {
      auto backup = find_backup(file_system, *reference, document_folder, *search);
      if (!backup) return std::unexpected(std::move(backup.error()));
      // The outer value carries the error and the inner one the choice, hence the double
      // dereference below.
      if (*backup) {
        if (auto restored = restore_from_backup(ports, *reference, document_folder, *references_root, **backup);
            !restored) {
          return restored;
        }
      }
    }
  }

  // Must follow the restore. Say a legacy reference has global image A, portable image B and a
  // backup of A: restoring first makes both sides A, and A is recorded, whereas resolving first
  // would report that they disagree. On success the reference carries an identity for the checks
  // below.
  if (auto resolved = resolve_reference_copy(ports, reference, document_folder, references_root); !resolved) {
    return resolved;
  }

  const auto passes = [&](const Path& path, bool portable) {
    const EntryKind kind = portable ? mirror_detail::portable_kind(file_system, document_folder, ReferenceFile::raw)
                                    : mirror_detail::entry_kind(file_system, path);
    return kind == EntryKind::regular && verify_reference_asset_hash(file_system, path, reference->raw_image_sha256);
  };
  Path good;
  // Resolving does not tell which side matched, so both are tested again. When both match, the
  // order does not matter, as their contents have the same hash.
  if (passes(portable_raw, true)) {
    good = portable_raw;
  } else if (passes(*global_raw, false)) {
    good = *global_raw;
  } else {
    return std::unexpected(ReferenceCopyError{kNoMatchingImage});
  }

  // With the global image good and the portable one missing, the first pass copies and checks the
  // portable file, and the second skips the global one as the source.
  for (const bool portable : {true, false}) {
    const Path& target = portable ? portable_raw : *global_raw;
    if (target == good) continue;
    const EntryKind kind =
        portable ? mirror_detail::portable_kind(file_system, document_folder, ReferenceFile::raw)
                 : mirror_detail::entry_kind(file_system, target);
    // A folder, a link or a name that lstat could not read is reported and left as it is.
    if (kind != EntryKind::missing && kind != EntryKind::regular) {
      return std::unexpected(ReferenceCopyError{"Reference mirror " + quoted(target) + " is not a regular file."});
    }
    if (kind == EntryKind::regular && verify_reference_asset_hash(file_system, target, reference->raw_image_sha256)) {
      continue;
    }
    if (auto copied = write_reference_asset(ports, good, target); !copied) return std::unexpected(std::move(copied.error()));
    // The written file is hashed again, so success means that the target itself matches, not just
    // that the copy reported no error.
    if (auto matches = verify_reference_asset_hash(file_system, target, reference->raw_image_sha256); !matches) {
      return std::unexpected(std::move(matches.error()));
    }
  }
  return {};
}

}  // namespace kestrum::application
