// The recipe library as the commands reach it: list, load and save. FileRecipeStore is the
// one implementation over the recipes root; tests put fakes in its place. The record the
// application state keeps pairs the store with the version text written into every save and
// the clock and UUID ports a save takes its time and new ids from.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/command_error.hpp"
#include "model/recipe.hpp"
#include "platform/clock.hpp"
#include "platform/uuid.hpp"

namespace kestrum::application {

class RecipeStore {
 public:
  virtual ~RecipeStore() = default;
  // Every recipe folder's summary, unreadable ones marked, in list order.
  virtual std::expected<std::vector<model::RecipeSummary>, model::CommandError> list() = 0;
  virtual std::expected<model::RecipeDocument, model::CommandError> load(std::string_view recipe_id) = 0;
  // Without an expected revision the recipe must be new; with one, the stored revision must equal it.
  virtual std::expected<void, model::CommandError> save(const model::RecipeDocument& document,
                                                       std::optional<std::uint64_t> expected_revision) = 0;

  // Makes the recipe's next revision from the stored one.
  using Revise = std::function<std::expected<model::RecipeDocument, model::CommandError>(
      const model::RecipeDocument& stored)>;
  // Saves the next revision of a stored recipe: the recipe as `load` finds it (reference steps
  // included) goes to `revise`, and what that makes is written in the recipe's folder. The
  // file store does it in one take of its lock, finding and reading the recipe once, so no
  // other save lands between the check and the write; this default, for stores without a lock
  // of their own, loads and then saves with the stored revision expected.
  virtual std::expected<model::RecipeDocument, model::CommandError> save_revision(std::string_view recipe_id,
                                                                                 const Revise& revise);
};

struct RecipeLibrary {
  std::string software_version;
  std::shared_ptr<RecipeStore> store;
  const platform::Clock* clock = &platform::system_clock();
  platform::UuidSource* uuids = &platform::random_uuid_source();
};

}  // namespace kestrum::application
