// A failed repair of the id folder fails the lookup; in the scan it only skips that folder
// (with its line on standard error), so one broken folder never hides the others.
//
// The scan passes every folder, so each costs one read of its file and nothing more: the
// listing's own entry types stand in for a look at each entry, and the read itself tells a
// file that is there from one that is not (only then can a save need recovering).
#include "application/library/find_recipe_folder.hpp"

#include <cerrno>

#include "application/library/peek_recipe_id.hpp"
#include "application/library/recover_document_save.hpp"

namespace kestrum::application {
namespace {

// Whether a failed read found something under the name that is no regular file to read.
bool is_not_a_file(const platform::IoError& error) {
  return error.code == EISDIR || error == platform::not_regular_file_error();
}

}  // namespace

std::expected<std::optional<FoundRecipeFolder>, model::CommandError> find_recipe_folder_and_text(
    const LibraryFiles& library, std::string_view recipe_id) {
  platform::FileSystem& fs = library.file_system();
  if (!fs.stat(library.root)) return std::nullopt;

  const Path candidate = library.root / recipe_id;
  if (is_real_directory(fs, candidate)) {
    const Path file = candidate / kRecipeLibrary.file_name;
    if (auto recovered = recover_recipe_save(fs, file); !recovered) return std::unexpected(recovered.error());
    if (is_regular_file(fs, file)) {
      auto text = fs.read_file(file);
      if (!text) return FoundRecipeFolder{candidate, std::nullopt};
      const auto id = peek_recipe_id_in_text(*text);
      if (!id) return FoundRecipeFolder{candidate, std::nullopt};
      if (*id == recipe_id) return FoundRecipeFolder{candidate, std::move(*text)};
    }
  }

  auto folders = list_document_folders(fs, library.root);
  if (!folders) {
    if (folders.error().where == FolderListingFailure::Where::listing) {
      return std::unexpected(
          step_error("recipe_list_failed", "read recipe directory", library.root, folders.error().error));
    }
    return std::unexpected(model::CommandError{
        "recipe_list_failed",
        "Unable to read an entry in '" + shown(library.root) + "': " + folders.error().error.message});
  }
  for (FolderEntry& folder : *folders) {
    if (folder.name == recipe_id) continue;  // looked at above
    const Path file = folder.path / kRecipeLibrary.file_name;
    auto text = fs.read_file(file);
    if (!text) {
      if (is_not_a_file(text.error())) continue;
      // No document, or none that can be read: an interrupted save may have left its backup.
      if (auto recovered = recover_recipe_save(fs, file); !recovered) {
        library.report_unreadable("Unreadable Recipe '" + shown(file) + "': " + recovered.error().message);
        continue;
      }
      if (!is_regular_file(fs, file)) continue;
      text = fs.read_file(file);
      if (!text) continue;
    }
    if (peek_recipe_id_in_text(*text) == recipe_id) return FoundRecipeFolder{std::move(folder.path), std::move(*text)};
  }
  return std::nullopt;
}

std::expected<std::optional<Path>, model::CommandError> find_recipe_folder(const LibraryFiles& library,
                                                                          std::string_view recipe_id) {
  auto found = find_recipe_folder_and_text(library, recipe_id);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::nullopt;
  return std::move((*found)->folder);
}

}  // namespace kestrum::application
