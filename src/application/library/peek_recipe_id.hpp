// The text of a file's top-level "recipeId" string, or none for anything else (unreadable,
// not JSON, no such member, not a string). No version gate and no record reading: the scan of
// the recipe library looks only at ids. Never fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "application/library/library_files.hpp"

namespace kestrum::application {

std::optional<std::string> peek_recipe_id(platform::FileSystem& file_system, const Path& path);
// The same of a text already in memory.
std::optional<std::string> peek_recipe_id_in_text(std::string_view text);

}  // namespace kestrum::application
