// The folder of the recipe library whose "recipe.json" carries a recipe id, or none. The
// folder named by the id is looked at first (and counts when its file cannot be read as a
// recipe, so a damaged recipe can still be found); then every folder in byte order of names,
// by the id alone. Folders are repaired before they are read. The id must already have passed
// the id rule.
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "application/library/library_files.hpp"

namespace kestrum::application {

std::expected<std::optional<Path>, model::CommandError> find_recipe_folder(const LibraryFiles& library,
                                                                          std::string_view recipe_id);

}  // namespace kestrum::application
