// Loading for the command: the store's document, refused when its content no longer passes
// the gate ("recipe_content_invalid" with the rule's message, so the user sees which rule).
#include "application/library/file_recipe_store.hpp"
#include "application/library/recipe_documents.hpp"
#include "domain/library/document_id.hpp"
#include "domain/validation/validate_recipe.hpp"

namespace kestrum::application {

std::expected<model::RecipeDocument, model::CommandError> load_recipe_document(const RecipeLibrary& library,
                                                                              std::string_view recipe_id) {
  if (!domain::is_valid_document_id(recipe_id)) return std::unexpected(recipe_id_invalid_error());
  auto document = library.store->load(recipe_id);
  if (!document) return document;
  if (document->schema_version != model::kRecipeSchemaVersion) {
    return std::unexpected(schema_unsupported_error(kRecipeLibrary, document->draft.name, document->schema_version));
  }
  if (auto valid = domain::validate_recipe(*document); !valid) {
    return std::unexpected(model::CommandError{"recipe_content_invalid", std::move(valid.error().message)});
  }
  return document;
}

}  // namespace kestrum::application
