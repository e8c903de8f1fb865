// Folders and pickers: the start folders of the recipe and project file pickers and the
// bundled user manual, which need no more than the state and the shell's paths.
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_handlers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/dispatch/json_text.hpp"

namespace kestrum::app {

void register_folder_commands(HandlerTable& table) {
  table.add_quick("recipe_file_picker_root", [](const CommandContext& ctx) {
    return json_answer(quote_json(ctx.state().recipes_root.string()));
  });

  table.add_quick("project_file_picker_root", [](const CommandContext& ctx) {
    return json_answer(quote_json(ctx.state().projects_root.string()));
  });

  table.add_quick("open_user_manual", [](const CommandContext& ctx) {
    auto opened = open_bundled_manual(ctx.application().resource_dir());
    if (!opened) return error_answer(opened.error());
    return json_answer("null");
  });
}

}  // namespace kestrum::app
