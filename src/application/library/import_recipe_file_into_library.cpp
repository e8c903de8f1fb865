// A recipe new to the library gets a folder named after it; the id rule comes before any
// lookup.
#include "application/library/find_recipe_folder.hpp"
#include "application/library/import_document.hpp"
#include "application/library/read_document_file.hpp"
#include "application/library/write_document_file.hpp"
#include "domain/library/document_id.hpp"
#include "domain/validation/validate_recipe.hpp"
#include "records/recipe.hpp"

namespace kestrum::application {
namespace {

// Supplies the recipe side of the shared import, with the reference taken from the draft's
// inspection part and the rules applied to the whole document. Lookup and write both run under the
// store's lock, so a recipe found to be new is still new when it is written.
std::optional<model::ReferenceAsset>& recipe_reference(model::RecipeDocument& d) {
  return d.draft.inspection.reference;
}
std::expected<void, model::CommandError> validate(const model::RecipeDocument& d) {
  return domain::validate_recipe(d);
}

}  // namespace

std::expected<model::RecipeDocument, model::CommandError> import_recipe_file_into_library(FileRecipeStore& store,
                                                                                         std::string_view path) {
  const ImportSteps<model::RecipeDocument> steps{kRecipeLibrary, read_recipe_file, recipe_reference, validate};
  return store.with_lock([&](const LibraryFiles& files) {
    auto locate = [&](const model::RecipeDocument& d) -> std::expected<std::optional<Path>, model::CommandError> {
      if (!domain::is_valid_document_id(d.recipe_id)) return std::unexpected(recipe_id_invalid_error());
      // A folder can be found although its recipe file is damaged. The shared import then reads
      // that file and, if the read fails, ends with its error instead of writing a second folder
      // for the id.
      auto folder = find_recipe_folder(files, d.recipe_id);
      if (!folder) return std::unexpected(std::move(folder.error()));
      if (!*folder) return std::nullopt;
      return **folder / kRecipeLibrary.file_name;
    };
    // Runs only after locate answered none, so unlike the project import it has no place to carry
    // over from the lookup.
    auto write_new = [&](const model::RecipeDocument& d) { return write_recipe_file(files, d, std::nullopt); };
    return import_document(files, steps, path, locate, write_new);
  });
}

}  // namespace kestrum::application
