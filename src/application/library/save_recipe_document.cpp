// A new recipe is saved by the store's plain save; an existing one by its save of the next
// revision, which finds, reads and checks the stored recipe and writes the new one in one take
// of the store lock, so of two saves made with one expected revision exactly one lands.
#include "application/library/file_recipe_store.hpp"
#include "application/library/plan_document_revision.hpp"
#include "application/library/recipe_documents.hpp"
#include "domain/library/normalize_recipe_draft.hpp"

namespace kestrum::application {

std::expected<model::RecipeDocument, model::CommandError> save_recipe_document(const RecipeLibrary& library,
                                                                              model::RecipeSaveRequest request) {
  auto draft = domain::normalize_recipe_draft(std::move(request.draft));
  if (!draft) {
    return std::unexpected(model::CommandError{std::move(draft.error().code), std::move(draft.error().message)});
  }
  const std::uint64_t now = library.clock->wall_clock_ms();
  const RevisionWords words{kRecipeLibrary, domain::kNewRecipeIdPrefix, recipe_id_invalid_error(),
                            "Saving an existing recipe requires its current revision."};
  auto target = plan_save_target(words, request.recipe_id, request.expected_revision, now, *library.uuids);
  if (!target) return std::unexpected(std::move(target.error()));
  auto document_of = [&](const DocumentRevision& revision) {
    return model::RecipeDocument{model::kRecipeSchemaVersion, revision.id, revision.revision, revision.created_at_ms,
                                 now, library.software_version, std::move(*draft)};
  };

  if (const auto* created = std::get_if<DocumentRevision>(&*target)) {
    model::RecipeDocument document = document_of(*created);
    if (auto saved = library.store->save(document, std::nullopt); !saved) return std::unexpected(std::move(saved.error()));
    return document;
  }
  const std::uint64_t expected = std::get<std::uint64_t>(*target);
  const std::string& id = *request.recipe_id;
  return library.store->save_revision(
      id, [&](const model::RecipeDocument& stored) -> std::expected<model::RecipeDocument, model::CommandError> {
        auto next = next_document_revision(words, id, stored, expected);
        if (!next) return std::unexpected(std::move(next.error()));
        return document_of(*next);
      });
}

}  // namespace kestrum::application
