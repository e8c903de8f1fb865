// The steps a run of a recipe would take, one for each entry of its workflow in order, with
// what each step uses, the setup findings that belong to it, its severity and status word,
// and summary lines that repeat the whole preview with the next action. Fails only as the
// setup check fails. Pure: no lock, no file, no clock.
#pragma once

#include <expected>
#include <optional>

#include "model/command_error.hpp"
#include "model/geometry.hpp"
#include "model/recipe.hpp"
#include "model/recipe_validation.hpp"

namespace kestrum::application {

std::expected<model::RecipeExecutionPreview, model::CommandError> build_recipe_execution_preview(
    const model::RecipeDraft& draft, const std::optional<model::Size>& current_frame_size);

// The same preview over a setup check already made of the same draft and frame size.
model::RecipeExecutionPreview build_recipe_execution_preview(
    const model::RecipeDraft& draft, const std::optional<model::Size>& current_frame_size,
    const model::RecipeValidationResult& setup);

}  // namespace kestrum::application
