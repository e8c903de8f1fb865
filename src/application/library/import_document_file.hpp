// Bringing a chosen recipe or project file into its library. A document new to the library is
// written with the id, revision, times and content it carries (a recipe into a new folder
// named after it, a project into root/{id}); one already there is accepted only when the
// chosen file is the library's own file or carries the same content, and then the library's
// copy is answered and nothing is written. The chosen file and its folder are only read.
#pragma once

#include <expected>
#include <string_view>

#include "application/library/file_project_store.hpp"
#include "application/library/file_recipe_store.hpp"

namespace kestrum::application {

std::expected<model::RecipeDocument, model::CommandError> import_recipe_file_into_library(FileRecipeStore& store,
                                                                                         std::string_view path);
std::expected<model::ProjectDocument, model::CommandError> import_project_file_into_library(FileProjectStore& store,
                                                                                           std::string_view path);

// The chosen path checks shared by both imports: a regular file (links followed) with a parent
// folder. A text with a NUL byte names no file (the system would read only its start).
struct ChosenFile {
  Path file;
  Path folder;
};
std::expected<ChosenFile, model::CommandError> check_chosen_file(platform::FileSystem& file_system,
                                                                const LibraryKind& kind, std::string_view path);

// Both resolve to one canonical path; a path that cannot be resolved is another file.
bool same_file(platform::FileSystem& file_system, const Path& a, const Path& b);

}  // namespace kestrum::application
