// The run station's view of a recipe: its setup check, its execution preview, the tree of its
// parts with a status and a message each, and the readiness verdict with the next action.
// Fails only when the recipe's content validation fails, with that error unchanged; a recipe
// that cannot run is a successful overview. Pure: no lock, no file, no clock.
#pragma once

#include <expected>
#include <optional>

#include "model/command_error.hpp"
#include "model/geometry.hpp"
#include "model/recipe.hpp"
#include "model/workflow.hpp"

namespace kestrum::application {

// `latest_frame_size` is none before the camera's first frame; `latest_result_is_stale`
// changes only the ready verdict.
std::expected<model::WorkflowOverview, model::CommandError> build_workflow_overview(
    const model::RecipeDocument& recipe, const std::optional<model::Size>& latest_frame_size,
    bool latest_result_is_stale);

}  // namespace kestrum::application
