// Writing one recipe or project document into its library folder so that the folder always
// holds a whole document: the portable reference copy first, then a temporary file written
// through an 8192-byte buffer, forced to disk and published by rename (the previous document
// kept as a backup until the new one is in place), then the folder (and a new folder's
// parent) forced to disk, so an answered save survives a power cut. Stale backups of earlier
// interrupted saves are removed before a present document is replaced, so a folder never
// holds two. What is saved (revisions, ids, checks) is the stores' business.
#pragma once

#include <expected>
#include <optional>

#include "application/library/library_files.hpp"
#include "model/project.hpp"
#include "model/recipe.hpp"

namespace kestrum::application {

// Into `folder` (one that `find_recipe_folder` returned), or, without one, into a new folder
// named after the recipe.
std::expected<void, model::CommandError> write_recipe_file(const LibraryFiles& library,
                                                          const model::RecipeDocument& document,
                                                          const std::optional<Path>& folder);

// To `document_path`, a "project.json" whose folder is created when it is missing.
std::expected<void, model::CommandError> write_project_file(const LibraryFiles& library,
                                                           const model::ProjectDocument& document,
                                                           const Path& document_path);

}  // namespace kestrum::application
