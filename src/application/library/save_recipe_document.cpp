// The store lock is taken twice, by the load and by the save, not in between; the store's own
// revision check under its lock is the one that keeps two saves of one revision from both
// landing.
#include "application/library/file_recipe_store.hpp"
#include "application/library/plan_document_revision.hpp"
#include "application/library/recipe_documents.hpp"
#include "domain/library/normalize_recipe_draft.hpp"

namespace kestrum::application {

std::expected<model::RecipeDocument, model::ErrorRecord> save_recipe_document(const RecipeLibrary& library,
                                                                              model::RecipeSaveRequest request) {
  auto draft = domain::normalize_recipe_draft(std::move(request.draft));
  if (!draft) {
    return std::unexpected(model::ErrorRecord{std::move(draft.error().code), std::move(draft.error().message)});
  }
  const std::uint64_t now = library.clock->wall_clock_ms();
  const RevisionWords words{kRecipeLibrary, domain::kNewRecipeIdPrefix, recipe_id_invalid_error(),
                            "Saving an existing recipe requires its current revision."};
  auto plan =
      plan_document_revision(*library.store, words, request.recipe_id, request.expected_revision, now, *library.uuids);
  if (!plan) return std::unexpected(std::move(plan.error()));

  model::RecipeDocument document{
      model::kRecipeSchemaVersion, plan->id,         plan->revision, plan->created_at_ms, now,
      library.software_version,    std::move(*draft)};
  if (auto saved = library.store->save(document, plan->expected_revision); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return document;
}

}  // namespace kestrum::application
