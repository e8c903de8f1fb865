// Reading one recipe or project file, in the library or anywhere (an import): the whole file,
// one JSON value, the schemaVersion gate (only 1), then the record. A missing file is
// "{kind}_not_found", any other failure to read "{kind}_read_failed", text that is no document
// "{kind}_json_invalid", another version "{kind}_schema_unsupported". Changes nothing.
#pragma once

#include <expected>
#include <string_view>

#include "application/library/library_files.hpp"
#include "model/project.hpp"
#include "model/recipe.hpp"

namespace kestrum::application {

std::expected<model::RecipeDocument, model::CommandError> read_recipe_file(platform::FileSystem& file_system,
                                                                          const Path& path);
// The same of a recipe file's text already read, as read_recipe_file would judge it.
std::expected<model::RecipeDocument, model::CommandError> read_recipe_text(std::string_view text, const Path& path);
std::expected<model::ProjectDocument, model::CommandError> read_project_file(platform::FileSystem& file_system,
                                                                            const Path& path);
std::expected<model::ProjectDocument, model::CommandError> read_project_text(std::string_view text, const Path& path);

}  // namespace kestrum::application
