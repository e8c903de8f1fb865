// The bodies of the load_recipe and save_recipe commands over the recipe store: the id rule,
// the schema version, the content gate, and for a save the stored form of the draft, the
// revision protocol (a new recipe gets revision 1, an existing one must carry the revision it
// was loaded at and gets the next), the times and the version text. Failures are the store's,
// the reader's or the gate's error records, passed on unchanged.
#pragma once

#include <expected>
#include <string_view>

#include "application/library/recipe_store.hpp"

namespace kestrum::application {

// The document as stored: nothing is normalised, mode and workflow steps are not recomputed.
std::expected<model::RecipeDocument, model::CommandError> load_recipe_document(const RecipeLibrary& library,
                                                                              std::string_view recipe_id);

// The document as saved, with its id, revision and times.
std::expected<model::RecipeDocument, model::CommandError> save_recipe_document(const RecipeLibrary& library,
                                                                              model::RecipeSaveRequest request);

}  // namespace kestrum::application
