// One entry of the recipe list: what the list shows of a readable recipe (its stored mode, the
// automation role derived now, the counts), or the entry of a folder whose document could not
// be read, which keeps only the folder's name.
#pragma once

#include <string_view>

#include "model/recipe.hpp"

namespace kestrum::domain {

model::RecipeSummary summarize_recipe(const model::RecipeDocument& recipe);

// `folder_name` must already be valid UTF-8 (the list repairs it). The id is "unreadable:"
// followed by the folder name, so it never passes the id rule and cannot be loaded by mistake.
model::RecipeSummary unreadable_recipe_summary(std::string_view folder_name);

inline constexpr std::string_view kUnreadableIdPrefix = "unreadable:";

}  // namespace kestrum::domain
