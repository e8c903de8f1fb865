// The recipe library: listing, loading, saving and importing recipes, and opening a recipe's
// folder. Declared here; their handlers come with the recipe store.
#include "app/commands/command_families.hpp"
#include "records/recipe.hpp"

namespace kestrum::app {

std::vector<CommandRow> recipe_command_rows() {
  using enum CommandLock;
  constexpr TaskFailure kRecipeFailure{"recipe_task_failed", "The recipe task stopped unexpectedly: "};
  return {
      task_command("list_recipes", none, {kRecipeFailure}, arguments()),
      task_command("load_recipe", none, {kRecipeFailure}, arguments(argument<std::string>("recipeId"))),
      task_command("save_recipe", none, {kRecipeFailure}, arguments(argument<model::RecipeSaveRequest>("request"))),
      task_command("import_recipe_file", none, {kRecipeFailure}, arguments(argument<std::string>("recipePath"))),
      task_command("open_recipe_folder", none, {kRecipeFailure}, arguments(argument<std::string>("recipeId"))),
  };
}

}  // namespace kestrum::app
