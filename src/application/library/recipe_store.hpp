// The recipe library as the commands reach it: list, load and save. FileRecipeStore is the
// one implementation over the recipes root; tests put fakes in its place. The record the
// application state keeps pairs the store with the version text written into every save and
// the clock and UUID ports a save takes its time and new ids from.
#pragma once

#include <cstdint>
#include <expected>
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
  virtual std::expected<std::vector<model::RecipeSummary>, model::ErrorRecord> list() = 0;
  virtual std::expected<model::RecipeDocument, model::ErrorRecord> load(std::string_view recipe_id) = 0;
  // Without an expected revision the recipe must be new; with one, the stored revision must equal it.
  virtual std::expected<void, model::ErrorRecord> save(const model::RecipeDocument& document,
                                                       std::optional<std::uint64_t> expected_revision) = 0;
};

struct RecipeLibrary {
  std::string software_version;
  std::shared_ptr<RecipeStore> store;
  const platform::Clock* clock = &platform::system_clock();
  platform::UuidSource* uuids = &platform::random_uuid_source();
};

}  // namespace kestrum::application
