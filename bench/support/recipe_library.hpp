// A recipe library as the recipe panel saves it, for the benchmarks: each recipe with 4 ROIs,
// a calibration, 2 manual measurements and 3 tools with Search ROIs and tolerances, one
// "recipe.json" per folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrum::bench {

struct RecipeLibraryFiles {
  std::vector<std::filesystem::path> files;  // in the order written
  std::string first_id;
  std::string last_id;
  std::size_t file_bytes = 0;  // of the last file
};

// Writes `count` recipes into folders "Bracket_0000"… under `root`.
RecipeLibraryFiles write_recipe_library(const std::filesystem::path& root, int count);

}  // namespace kestrum::bench
