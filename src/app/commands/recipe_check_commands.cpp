// The recipe checks the editor runs on the event-loop thread: the execution preview and the
// setup validation of a recipe document. Declared here; their handlers come with the checks.
#include "app/commands/command_families.hpp"
#include "records/recipe.hpp"

namespace kestrum::app {

std::vector<CommandRow> recipe_check_command_rows() {
  return {
      quick_command("preview_recipe_execution", arguments(argument<model::RecipeDocument>("recipe"))),
      quick_command("validate_recipe_setup", arguments(argument<model::RecipeDocument>("recipe"))),
  };
}

}  // namespace kestrum::app
