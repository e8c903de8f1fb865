// A failed repair of the id folder fails the lookup; in the scan it only skips that folder
// (with its line on standard error), so one broken folder never hides the others.
#include "application/library/find_recipe_folder.hpp"

#include "application/library/peek_recipe_id.hpp"
#include "application/library/recover_document_save.hpp"

namespace kestrum::application {

std::expected<std::optional<Path>, model::CommandError> find_recipe_folder(const LibraryFiles& library,
                                                                          std::string_view recipe_id) {
  platform::FileSystem& fs = library.file_system();
  if (!fs.stat(library.root)) return std::nullopt;

  const Path candidate = library.root / recipe_id;
  if (is_real_directory(fs, candidate)) {
    const Path file = candidate / kRecipeLibrary.file_name;
    if (auto recovered = recover_recipe_save(fs, file); !recovered) return std::unexpected(recovered.error());
    if (is_regular_file(fs, file)) {
      const auto id = peek_recipe_id(fs, file);
      if (!id || *id == recipe_id) return candidate;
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
  for (const FolderEntry& folder : *folders) {
    if (folder.name == recipe_id) continue;  // looked at above
    const Path file = folder.path / kRecipeLibrary.file_name;
    // A folder whose document is there has no save to recover, so one look serves both.
    if (auto status = fs.stat(file); status) {
      if (status->type != platform::FileType::regular) continue;
    } else {
      if (auto recovered = recover_recipe_save(fs, file); !recovered) {
        library.report_unreadable("Unreadable Recipe '" + shown(file) + "': " + recovered.error().message);
        continue;
      }
      if (!is_regular_file(fs, file)) continue;
    }
    if (peek_recipe_id(fs, file) == recipe_id) return folder.path;
  }
  return std::nullopt;
}

}  // namespace kestrum::application
