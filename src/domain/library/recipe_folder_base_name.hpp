// The name a new recipe's folder is based on, derived from the recipe's name so that a user
// finds it in a file browser and any platform can hold it: white space, control characters
// and the characters " * / : < > ? \ | become "_" (runs of them one "_"), no "." or "_" at the
// ends, at most 80 characters and 195 bytes, "Recipe" when nothing is left, and never a
// reserved device name as the stem ("con" gives "con_", "Con.backup" gives "Con_.backup").
#pragma once

#include <string>
#include <string_view>

namespace kestrum::domain {

inline constexpr std::string_view kFallbackRecipeFolderName = "Recipe";

std::string recipe_folder_base_name(std::string_view recipe_name);

}  // namespace kestrum::domain
