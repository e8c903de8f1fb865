// The folder of the recipe library whose "recipe.json" carries a recipe id, or none. The
// folder named by the id is looked at first (and counts when its file cannot be read as a
// recipe, so a damaged recipe can still be found); then every folder in byte order of names,
// by the id alone. Folders are repaired before they are read. The id must already have passed
// the id rule.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "application/library/library_files.hpp"

namespace kestrum::application {

std::expected<std::optional<Path>, model::CommandError> find_recipe_folder(const LibraryFiles& library,
                                                                          std::string_view recipe_id);

// The folder found, with the text of its "recipe.json" as the lookup read it when that text
// gave the id, so that a load reads the file once; none when the folder counted without it.
struct FoundRecipeFolder {
  Path folder;
  std::optional<std::string> text;
};
std::expected<std::optional<FoundRecipeFolder>, model::CommandError> find_recipe_folder_and_text(
    const LibraryFiles& library, std::string_view recipe_id);

}  // namespace kestrum::application
