// The recipe library on disk: one folder per recipe under the recipes root, read afresh by
// every operation (nothing is cached). One lock serialises every operation of the library in
// the process, file access included, so a revision check and its write are never split.
#pragma once

#include "application/library/library_files.hpp"
#include "application/library/recipe_store.hpp"

namespace kestrum::application {

class FileRecipeStore final : public RecipeStore, public LockedLibraryFiles {
 public:
  explicit FileRecipeStore(LibraryFiles files) : LockedLibraryFiles(std::move(files)) {}

  std::expected<std::vector<model::RecipeSummary>, model::CommandError> list() override;
  std::expected<model::RecipeDocument, model::CommandError> load(std::string_view recipe_id) override;
  std::expected<void, model::CommandError> save(const model::RecipeDocument& document,
                                               std::optional<std::uint64_t> expected_revision) override;
  std::expected<model::RecipeDocument, model::CommandError> save_revision(std::string_view recipe_id,
                                                                         const Revise& revise) override;
};

// The folder of a stored recipe, for showing it in the file manager.
std::expected<Path, model::CommandError> locate_recipe_folder(FileRecipeStore& store, std::string_view recipe_id);

model::CommandError recipe_id_invalid_error();
model::CommandError recipe_not_found_error(std::string_view recipe_id);

}  // namespace kestrum::application
