// What the portable-copy routines share: the kind of a name as lstat sees it (a link is
// never a file or a folder), the portable files of a document folder, and path texts for
// messages. Internal to the references folder.
#pragma once

#include <string>

#include "application/references/reference_mirror.hpp"

namespace kestrum::application::mirror_detail {

enum class EntryKind { missing, regular, directory, other };

// lstat's answer; an error other than "missing" counts as something that is no file.
EntryKind entry_kind(platform::FileSystem& file_system, const Path& path);
inline bool is_regular(platform::FileSystem& file_system, const Path& path) {
  return entry_kind(file_system, path) == EntryKind::regular;
}

Path portable_folder(const Path& document_folder);
Path portable_path(const Path& document_folder, ReferenceFile file);
// The portable file's kind, with the "reference" folder itself taken into account: under a
// link or a non-folder, a portable file is something that is no file.
EntryKind portable_kind(platform::FileSystem& file_system, const Path& document_folder, ReferenceFile file);

// "'{path}'".
std::string quoted(const Path& path);

// A new token of 32 lower-case hex digits.
std::string new_token(platform::UuidSource& uuids);

// Removes a folder with everything in it, links removed and never followed; errors ignored.
void remove_tree(platform::FileSystem& file_system, const Path& folder);

}  // namespace kestrum::application::mirror_detail
