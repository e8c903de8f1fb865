// The setup check of a recipe before a run: content validation first (its error is the
// answer, unchanged), then the findings that concern running the recipe as a workflow on the
// current frame (each with severity, category, code, message and next action), the overall
// severity and the summary lines that describe the recipe and end with one line a finding.
// Pure: no lock, no file, no clock.
#pragma once

#include <expected>
#include <optional>

#include "model/command_error.hpp"
#include "model/geometry.hpp"
#include "model/recipe.hpp"
#include "model/recipe_validation.hpp"

namespace kestrum::application {

// `current_frame_size` is none when no frame has been seen; then nothing is compared with it.
std::expected<model::RecipeValidationResult, model::CommandError> check_recipe_setup(
    const model::RecipeDraft& draft, const std::optional<model::Size>& current_frame_size);

}  // namespace kestrum::application
