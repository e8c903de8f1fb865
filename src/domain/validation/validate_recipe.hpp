// The content gate of a recipe, run when it is saved, loaded or imported and before the
// workflow setup check: its rules run in a fixed order over the draft alone and the first
// failure is the answer (recoverable). Names and ids present and unique, links between ROIs,
// tools, Search ROIs and the selected tool intact, geometry inside the capture frame, scores,
// tolerances and edge settings in range, and a reference of this frame with a SHA-256 identity.
// Nothing is repaired.
#pragma once

#include <cstddef>
#include <expected>

#include "model/command_error.hpp"
#include "model/recipe.hpp"

namespace kestrum::domain {

inline constexpr std::size_t kMaximumDocumentNameCharacters = 120;

std::expected<void, model::CommandError> validate_recipe(const model::RecipeDocument& recipe);
std::expected<void, model::CommandError> validate_recipe(const model::RecipeDraft& draft);

}  // namespace kestrum::domain
