/*
 * Turns a chosen path into the file and its parent folder, or an error coded by the library kind,
 * and tells whether two paths lead to one file.
 */
#include "application/library/import_document_file.hpp"

namespace kestrum::application {

std::expected<ChosenFile, model::CommandError> check_chosen_file(platform::FileSystem& file_system,
                                                                const LibraryKind& kind, std::string_view path) {
  const Path file(path);
  // The NUL test comes first, as a C path ends at the NUL and would name another file.
  if (path.find('\0') != std::string_view::npos || !is_regular_file(file_system, file)) {
    return std::unexpected(model::CommandError{
        kind.code("_import_not_file"),
        "Selected " + std::string(kind.noun()) + " file '" + shown(file) + "' is not a regular file."});
  }
  // A bare "a.json" has an empty parent, so it is refused even when the file exists.
  Path folder = file.parent_path();
  if (folder.empty()) {
    return std::unexpected(
        model::CommandError{kind.code("_import_path_invalid"),
                           "Selected " + std::string(kind.noun()) + " file does not have a parent directory."});
  }
  return ChosenFile{file, std::move(folder)};
}

// False when either path fails to resolve, so false alone does not prove two different files.
bool same_file(platform::FileSystem& file_system, const Path& a, const Path& b) {
  auto first = file_system.canonical(a);
  auto second = file_system.canonical(b);
  return first && second && *first == *second;
}

}  // namespace kestrum::application
