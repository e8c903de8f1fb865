// The project library as the commands reach it: list, load and save. FileProjectStore is the
// one implementation over the projects root; tests put fakes in its place. The record the
// application state keeps pairs the store with the clock and UUID ports of a save.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "model/command_error.hpp"
#include "model/project.hpp"
#include "platform/clock.hpp"
#include "platform/uuid.hpp"

namespace kestrum::application {

class ProjectStore {
 public:
  virtual ~ProjectStore() = default;
  virtual std::expected<std::vector<model::ProjectSummary>, model::CommandError> list() = 0;
  virtual std::expected<model::ProjectDocument, model::CommandError> load(std::string_view project_id) = 0;
  virtual std::expected<void, model::CommandError> save(const model::ProjectDocument& document,
                                                       std::optional<std::uint64_t> expected_revision) = 0;

  // Makes the project's next revision from the stored one.
  using Revise = std::function<std::expected<model::ProjectDocument, model::CommandError>(
      const model::ProjectDocument& stored)>;
  // Saves the next revision of a stored project as the recipe store does (see RecipeStore):
  // the project as `load` finds it goes to `revise`, and what that makes is written in its
  // place; in one take of the file store's lock.
  virtual std::expected<model::ProjectDocument, model::CommandError> save_revision(std::string_view project_id,
                                                                                  const Revise& revise);
};

struct ProjectLibrary {
  std::shared_ptr<ProjectStore> store;
  const platform::Clock* clock = &platform::system_clock();
  platform::UuidSource* uuids = &platform::random_uuid_source();
};

}  // namespace kestrum::application
