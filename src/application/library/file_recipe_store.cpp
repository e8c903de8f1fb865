// Lookups compare ids exactly. The load hands the document over as read, with a legacy
// reference identity filled in by the reference check; only the next save writes it.
#include "application/library/file_recipe_store.hpp"

#include "application/library/find_recipe_folder.hpp"
#include "application/library/list_library.hpp"
#include "application/library/read_document_file.hpp"
#include "application/library/restore_document_reference.hpp"
#include "application/library/write_document_file.hpp"
#include "domain/library/document_id.hpp"
#include "domain/library/summarize_recipe.hpp"

namespace kestrum::application {
namespace {

// Keeps the folder, not the file as for a project, because the recipe writer takes a folder.
struct StoredRecipe {
  Path folder;
  model::RecipeDocument document;
};

// The recipe of an id that has passed the id rule, as loading hands it over: its folder found,
// its file read, its reference checked against the copies and restored from the portable one.
std::expected<StoredRecipe, model::CommandError> read_stored_recipe(const LibraryFiles& files,
                                                                   std::string_view recipe_id) {
  // The result has two layers: an error when the lookup itself failed, and an empty optional when
  // it ran but no folder carries the id. Only the second becomes "not found".
  auto found = find_recipe_folder_and_text(files, recipe_id);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::unexpected(recipe_not_found_error(recipe_id));
  // A reference into the lookup's result, which must stay unmoved until the return statement takes
  // the folder out of it.
  Path& folder = (*found)->folder;
  const Path file = folder / kRecipeLibrary.file_name;
  // The text that gave the id is the file as the lock keeps it; only a folder taken without
  // its text is read here.
  auto document = (*found)->text ? read_recipe_text(*(*found)->text, file) : read_recipe_file(files.file_system(), file);
  // A folder named by the id whose file is unreadable or yields no id comes back without text, so
  // the reader runs again here and its error tells the caller what is wrong.
  if (!document) return std::unexpected(std::move(document.error()));
  // Changes the document in memory only. It needs the recipe's folder, so it comes after the
  // lookup and before the folder is moved away.
  if (auto restored = restore_document_reference(files, kRecipeLibrary, document->draft.inspection.reference, folder);
      !restored) {
    return std::unexpected(std::move(restored.error()));
  }
  return StoredRecipe{std::move(folder), std::move(*document)};
}

}  // namespace

model::CommandError recipe_id_invalid_error() {
  return {"recipe_id_invalid", "Recipe id contains unsupported characters."};
}

model::CommandError recipe_not_found_error(std::string_view recipe_id) {
  return {"recipe_not_found",
          "Recipe '" + std::string(recipe_id) + "' does not exist in the managed library."};
}

// Holds the lock for the whole listing, so no save through this store can change a folder halfway
// through it.
std::expected<std::vector<model::RecipeSummary>, model::CommandError> FileRecipeStore::list() {
  return with_lock([&](const LibraryFiles& files) {
    return list_library<model::RecipeDocument, model::RecipeSummary>(
        files, kRecipeLibrary, read_recipe_file, read_recipe_text, domain::summarize_recipe,
        domain::unreadable_recipe_summary);
  });
}

std::expected<model::RecipeDocument, model::CommandError> FileRecipeStore::load(
    std::string_view recipe_id) {
  return with_lock(
      [&](const LibraryFiles& files) -> std::expected<model::RecipeDocument, model::CommandError> {
        // The callers apply the id rule; it is applied again so that no id ever reaches a path
        // unchecked.
        if (!domain::is_valid_document_id(recipe_id))
          return std::unexpected(recipe_id_invalid_error());
        // Relies on the id check just above, since the lookup joins the id to the root path
        // without testing it.
        auto stored = read_stored_recipe(files, recipe_id);
        if (!stored) return std::unexpected(std::move(stored.error()));
        return std::move(stored->document);
      });
}

// Without an expected revision the recipe must not exist yet; with one it must exist at exactly
// that revision. Everything from the lookup to the write happens under one hold of the lock.
std::expected<void, model::CommandError> FileRecipeStore::save(
    const model::RecipeDocument& document, std::optional<std::uint64_t> expected_revision) {
  return with_lock([&](const LibraryFiles& files) -> std::expected<void, model::CommandError> {
    const std::string& id = document.recipe_id;
    // The id comes from the document itself and is about to become part of a path, so it is
    // checked here as well.
    if (!domain::is_valid_document_id(id)) return std::unexpected(recipe_id_invalid_error());
    auto folder = find_recipe_folder_and_text(files, id);
    if (!folder) return std::unexpected(std::move(folder.error()));
    if (!*folder) {
      // An expected revision says the caller loaded the recipe before. Treating its absence as a
      // new recipe would restore one that was deleted.
      if (expected_revision) {
        return std::unexpected(
            model::CommandError{"recipe_revision_conflict",
                               "Recipe '" + id + "' no longer exists. Reload the recipe list."});
      }
      // The empty folder argument tells the writer that this recipe has no folder yet.
      return write_recipe_file(files, document, std::nullopt);
    }
    // Also reached when the id folder holds a file that cannot be read, so a damaged recipe still
    // blocks a second one with its id.
    if (!expected_revision) {
      return std::unexpected(
          model::CommandError{"recipe_already_exists", "Recipe '" + id + "' already exists."});
    }
    const Path file = (*folder)->folder / kRecipeLibrary.file_name;
    // Uses the text the lookup already read, where there is one, to spare a second read. The lock
    // keeps this store from changing the file in the meantime.
    auto stored = (*folder)->text ? read_recipe_text(*(*folder)->text, file) : read_recipe_file(files.file_system(), file);
    if (!stored) return std::unexpected(std::move(stored.error()));
    // If two callers loaded revision 7 and the first has saved 8, the second still expects 7 and
    // is refused instead of wiping out the first change.
    if (stored->revision != *expected_revision) {
      return std::unexpected(
          revision_conflict_error(kRecipeLibrary, id, *expected_revision, stored->revision));
    }
    return write_recipe_file(files, document, (*folder)->folder);
  });
}

// Reads, revises and writes under one hold of the lock, which takes the place of a revision check.
// The callback should be quick, as the library's other operations wait for it.
std::expected<model::RecipeDocument, model::CommandError> FileRecipeStore::save_revision(std::string_view recipe_id,
                                                                                        const Revise& revise) {
  return with_lock([&](const LibraryFiles& files) -> std::expected<model::RecipeDocument, model::CommandError> {
    if (!domain::is_valid_document_id(recipe_id)) return std::unexpected(recipe_id_invalid_error());
    auto stored = read_stored_recipe(files, recipe_id);
    if (!stored) return std::unexpected(std::move(stored.error()));
    // The callback sees the document after its reference was restored, so what it carries over
    // from there is what gets written.
    auto document = revise(stored->document);
    if (!document) return document;
    // Writes to the folder found by the read, so no second lookup is needed.
    if (auto written = write_recipe_file(files, *document, stored->folder); !written) {
      return std::unexpected(std::move(written.error()));
    }
    return document;
  });
}

// Checks the id before waiting for the lock. The path is returned after the lock is released, so
// the folder may be gone by the time the caller uses it.
std::expected<Path, model::CommandError> locate_recipe_folder(FileRecipeStore& store,
                                                             std::string_view recipe_id) {
  if (!domain::is_valid_document_id(recipe_id)) return std::unexpected(recipe_id_invalid_error());
  return store.with_lock([&](const LibraryFiles& files) -> std::expected<Path, model::CommandError> {
    auto folder = find_recipe_folder(files, recipe_id);
    if (!folder) return std::unexpected(std::move(folder.error()));
    if (!*folder) return std::unexpected(recipe_not_found_error(recipe_id));
    // The first star opens the expected, the second the optional; both were tested above.
    return std::move(**folder);
  });
}

}  // namespace kestrum::application
