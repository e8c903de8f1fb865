// The recipe checks of the run station and the recipe panel, run on the event-loop thread:
// the workflow overview (on the latest frame, none before the camera's first one), the setup
// check and the execution preview (on the current frame size). The frame size is read under
// the preview lock and the builders run without it; only content validation answers an
// error, a recipe that cannot run is a successful answer.
#include "app/commands/command_families.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "application/workflow/build_recipe_execution_preview.hpp"
#include "application/workflow/build_workflow_overview.hpp"
#include "application/workflow/check_recipe_setup.hpp"
#include "records/recipe.hpp"
#include "records/recipe_validation.hpp"
#include "records/workflow.hpp"

namespace kestrum::app {
namespace {

std::expected<model::WorkflowOverview, model::CommandError> get_workflow_overview_for_current_frame(
    const AppState& state, const model::RecipeDocument& recipe, bool latest_result_is_stale) {
  return application::build_workflow_overview(recipe, latest_frame_size(*state.preview),
                                              latest_result_is_stale);
}

std::expected<model::RecipeValidationResult, model::CommandError>
validate_recipe_setup_for_current_frame(const AppState& state,
                                        const model::RecipeDocument& recipe) {
  return application::check_recipe_setup(recipe.draft, current_frame_size(*state.preview));
}

std::expected<model::RecipeExecutionPreview, model::CommandError>
preview_recipe_execution_for_current_frame(const AppState& state,
                                           const model::RecipeDocument& recipe) {
  return application::build_recipe_execution_preview(recipe.draft,
                                                     current_frame_size(*state.preview));
}

CommandAnswer get_workflow_overview(const CommandContext& ctx, model::RecipeDocument recipe,
                                    bool latest_result_is_stale) {
  return encode_outcome(
      get_workflow_overview_for_current_frame(ctx.state(), recipe, latest_result_is_stale));
}

CommandAnswer validate_recipe_setup(const CommandContext& ctx, model::RecipeDocument recipe) {
  return encode_outcome(validate_recipe_setup_for_current_frame(ctx.state(), recipe));
}

CommandAnswer preview_recipe_execution(const CommandContext& ctx, model::RecipeDocument recipe) {
  return encode_outcome(preview_recipe_execution_for_current_frame(ctx.state(), recipe));
}

}  // namespace

std::vector<CommandRow> recipe_check_command_rows() {
  return {
      quick_command("get_workflow_overview",
                    arguments(argument<model::RecipeDocument>("recipe"),
                              argument<bool>("latestResultIsStale")),
                    get_workflow_overview),
      quick_command("preview_recipe_execution",
                    arguments(argument<model::RecipeDocument>("recipe")), preview_recipe_execution),
      quick_command("validate_recipe_setup", arguments(argument<model::RecipeDocument>("recipe")),
                    validate_recipe_setup),
  };
}

}  // namespace kestrum::app
