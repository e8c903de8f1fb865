// The next revision of a stored document for a store without a lock of its own: a load, then
// a save that expects the revision loaded, so the store's own check still refuses a save that
// landed in between.
#include "application/library/project_store.hpp"
#include "application/library/recipe_store.hpp"

namespace kestrum::application {
namespace {

template <class Store, class Revise>
auto load_then_save(Store& store, std::string_view id, const Revise& revise)
    -> decltype(revise(*store.load(id))) {
  auto stored = store.load(id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  auto document = revise(*stored);
  if (!document) return document;
  if (auto saved = store.save(*document, stored->revision); !saved) return std::unexpected(std::move(saved.error()));
  return document;
}

}  // namespace

std::expected<model::RecipeDocument, model::CommandError> RecipeStore::save_revision(std::string_view recipe_id,
                                                                                    const Revise& revise) {
  return load_then_save(*this, recipe_id, revise);
}

std::expected<model::ProjectDocument, model::CommandError> ProjectStore::save_revision(std::string_view project_id,
                                                                                      const Revise& revise) {
  return load_then_save(*this, project_id, revise);
}

}  // namespace kestrum::application
