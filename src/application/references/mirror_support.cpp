// The shared pieces of the portable-copy routines.
#include "application/references/mirror_support.hpp"

#include <cerrno>

#include "platform/durable_directory.hpp"
#include "platform/durable_errors.hpp"
#include "platform/uuid.hpp"

namespace kestrum::application::mirror_detail {

// Classifies names by lstat and builds the paths inside a document folder, for the save stage,
// resolving and recovery alike. ENOTDIR counts as missing because a path below a plain file cannot
// exist. Any other lstat error gives other, so recovery refuses the target instead of taking the
// name for free.
EntryKind entry_kind(platform::FileSystem& file_system, const Path& path) {
  auto status = file_system.lstat(path);
  if (!status) return status.error().code == ENOENT || status.error().code == ENOTDIR ? EntryKind::missing : EntryKind::other;
  switch (status->type) {
    case platform::FileType::regular:
      return EntryKind::regular;
    case platform::FileType::directory:
      return EntryKind::directory;
    default:
      return EntryKind::other;
  }
}

Path portable_folder(const Path& document_folder) { return document_folder / std::string(kPortableReferenceFolder); }

Path portable_path(const Path& document_folder, ReferenceFile file) {
  return portable_folder(document_folder) / std::string(portable_file_name(file));
}

EntryKind portable_kind(platform::FileSystem& file_system, const Path& document_folder, ReferenceFile file) {
  // lstat does not follow the last part of a path but does follow links before it, so the folder
  // is classified first. Without this, a linked folder would let a file elsewhere pass for the
  // portable copy.
  switch (entry_kind(file_system, portable_folder(document_folder))) {
    case EntryKind::missing:
      return EntryKind::missing;
    case EntryKind::directory:
      return entry_kind(file_system, portable_path(document_folder, file));
    default:
      return EntryKind::other;
  }
}

std::string quoted(const Path& path) { return "'" + platform::display_path(path) + "'"; }

std::string new_token(platform::UuidSource& uuids) { return platform::uuid_simple_hex(uuids.new_v4()); }

void remove_tree(platform::FileSystem& file_system, const Path& folder) {
  // The removal's kind only words errors, and these are ignored.
  (void)platform::remove_directory_durably(file_system, folder, "portable_reference");
}

}  // namespace kestrum::application::mirror_detail
