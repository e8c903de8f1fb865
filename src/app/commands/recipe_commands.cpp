// The recipe library: listing, loading, saving and importing recipes, and opening a recipe's
// folder. Each runs its library operation as one work unit, without the command lock, so
// recipe commands run beside every other command; the store's own lock orders them. A save
// happens only while the frame source is the one the command was called with, and holds the
// preview state lock while it writes: a source or control change either comes first and
// refuses the save, or waits until the recipe is written.
#include "app/commands/command_families.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/commands/run_library_task.hpp"
#include "app/dispatch/work_unit_latch.hpp"
#include "application/library/file_recipe_store.hpp"
#include "application/library/import_document_file.hpp"
#include "application/library/recipe_documents.hpp"
#include "records/recipe.hpp"

namespace kestrum::app {
namespace {

model::CommandError recipe_source_changed_error() {
  return {"frame_source_changed", "The frame source changed before the Recipe could be saved."};
}

asio::awaitable<CommandAnswer> list_recipes(const CommandContext& ctx) {
  auto unit =
      run_library_task(ctx, ctx.state().recipe_library,
                      [](application::RecipeLibrary& library) { return library.store->list(); });
  co_return co_await answer_library_task(std::move(unit));
}

asio::awaitable<CommandAnswer> load_recipe(const CommandContext& ctx, std::string recipe_id) {
  auto unit = run_library_task(ctx, ctx.state().recipe_library,
                              [id = std::move(recipe_id)](application::RecipeLibrary& library) {
                                return application::load_recipe_document(library, id);
                              });
  co_return co_await answer_library_task(std::move(unit));
}

asio::awaitable<CommandAnswer> save_recipe(const CommandContext& ctx,
                                           model::RecipeSaveRequest request) {
  PreviewSource* preview = ctx.state().preview.get();
  const std::uint64_t generation = preview->state->generation();
  auto unit = run_library_task(
      ctx, ctx.state().recipe_library,
      [state = preview->state, clock = preview->clock, command = std::string(ctx.command()),
       generation, request = std::move(request)](application::RecipeLibrary& library) mutable {
        hold_work_unit_until_source_changes(command, *state, generation, *clock);
        return state->with_lock([&](PreviewState::Snapshot now)
                                    -> std::expected<model::RecipeDocument, model::CommandError> {
          if (now.generation != generation) return std::unexpected(recipe_source_changed_error());
          return application::save_recipe_document(library, std::move(request));
        });
      });
  co_return co_await answer_library_task(std::move(unit));
}

asio::awaitable<CommandAnswer> import_recipe_file(const CommandContext& ctx,
                                                  std::string recipe_path) {
  auto unit = run_library_task(ctx, ctx.state().recipe_files,
                              [path = std::move(recipe_path)](application::FileRecipeStore& store) {
                                return application::import_recipe_file_into_library(store, path);
                              });
  co_return co_await answer_library_task(std::move(unit));
}

asio::awaitable<CommandAnswer> open_recipe_folder(const CommandContext& ctx,
                                                  std::string recipe_id) {
  auto unit = run_library_task(ctx, ctx.state().recipe_files,
                              [id = std::move(recipe_id)](application::FileRecipeStore& store) {
                                return application::locate_recipe_folder(store, id);
                              });
  auto folder = co_await std::move(unit);
  if (!folder) co_return error_answer(folder.error());
  // After the store's lock is released, on the blocking pool.
  auto answer = answer_folder_opened(ctx, *folder);
  co_return co_await std::move(answer);
}

}  // namespace

std::vector<CommandRow> recipe_command_rows() {
  using enum CommandLock;
  constexpr TaskFailure kRecipeFailure{"recipe_task_failed",
                                       "The recipe task stopped unexpectedly: "};
  return {
      task_command("list_recipes", none, {kRecipeFailure}, arguments(), list_recipes),
      task_command("load_recipe", none, {kRecipeFailure},
                   arguments(argument<std::string>("recipeId")), load_recipe),
      task_command("save_recipe", none, {kRecipeFailure},
                   arguments(argument<model::RecipeSaveRequest>("request")), save_recipe),
      task_command("import_recipe_file", none, {kRecipeFailure},
                   arguments(argument<std::string>("recipePath")), import_recipe_file),
      task_command("open_recipe_folder", none, {kRecipeFailure},
                   arguments(argument<std::string>("recipeId")), open_recipe_folder),
  };
}

}  // namespace kestrum::app
