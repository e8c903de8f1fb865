// A recipe and a project library in a temporary folder, reached through the fault-injecting
// port over the real file system, with counting UUIDs, a fixed clock and the lines about
// unreadable entries kept for the test to read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "application/library/file_project_store.hpp"
#include "application/library/file_recipe_store.hpp"
#include "domain/support/valid_documents.hpp"
#include "platform/clock.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"
#include "records/document.hpp"
#include "records/project.hpp"
#include "records/recipe.hpp"

namespace kestrum::application::testing {

namespace fs = std::filesystem;
using platform::testing::list_names;
using platform::testing::read_file;
using platform::testing::write_file;

// A recipe without a reference (the portable copies are not exercised here).
inline model::RecipeDocument stored_recipe(std::string id, std::uint64_t revision = 1, std::string name = "Bracket A") {
  model::RecipeDocument recipe = kestrum::testing::valid_recipe_document(std::move(id), revision);
  recipe.draft.inspection.reference.reset();
  recipe.draft.name = std::move(name);
  return recipe;
}

inline model::ProjectDocument stored_project(std::string id, std::uint64_t revision = 1, std::string name = "Housing") {
  model::ProjectDocument project = kestrum::testing::valid_project_document(std::move(id), revision);
  project.draft.reference.reset();
  project.draft.name = std::move(name);
  return project;
}

template <class Document>
std::string file_text(const Document& document) {
  auto text = records::document_file_text(document);
  EXPECT_TRUE(text);
  return text ? *text : std::string();
}

class LibraryFixture : public ::testing::Test {
 protected:
  LibraryFiles files_of(const fs::path& root) {
    return LibraryFiles{platform::DurablePorts{faults, uuids}, root, std::nullopt, [this](const std::string& line) {
                          std::lock_guard lock(lines_mutex);
                          lines.push_back(line);
                        }};
  }

  // A document written straight into a folder of the library, as an earlier save left it.
  template <class Document>
  fs::path put(const fs::path& root, const std::string& folder, const Document& document, const char* file) {
    fs::create_directories(root / folder);
    write_file(root / folder / file, file_text(document));
    return root / folder;
  }
  fs::path put_recipe(const std::string& folder, const model::RecipeDocument& recipe) {
    return put(recipes_root, folder, recipe, "recipe.json");
  }
  fs::path put_project(const std::string& folder, const model::ProjectDocument& project) {
    return put(projects_root, folder, project, "project.json");
  }

  std::vector<std::string> reported() {
    std::lock_guard lock(lines_mutex);
    return lines;
  }

  platform::testing::TempDir temp;
  fs::path recipes_root = temp.path() / "recipes";
  fs::path projects_root = temp.path() / "projects";
  platform::FaultInjectingFileSystem faults{platform::posix_file_system()};
  platform::SequenceUuidSource uuids;
  platform::FixedClock clock{1'700'000'123'000};
  std::mutex lines_mutex;
  std::vector<std::string> lines;
  std::shared_ptr<FileRecipeStore> recipes = std::make_shared<FileRecipeStore>(files_of(recipes_root));
  std::shared_ptr<FileProjectStore> projects = std::make_shared<FileProjectStore>(files_of(projects_root));
  RecipeLibrary recipe_library{"1.0.4", recipes, &clock, &uuids};
  ProjectLibrary project_library{projects, &clock, &uuids};
};

// The folder a lookup found, or none; a lookup that fails fails the test.
inline std::optional<fs::path> found(const std::expected<std::optional<fs::path>, model::CommandError>& lookup) {
  EXPECT_TRUE(lookup) << lookup.error().code << " " << lookup.error().message;
  return lookup ? *lookup : std::nullopt;
}

}  // namespace kestrum::application::testing

// The test files of the libraries speak of these by their short names.
namespace kestrum::application {
namespace fs = std::filesystem;
using testing::found;
using testing::list_names;
using testing::read_file;
using testing::write_file;
}  // namespace kestrum::application
