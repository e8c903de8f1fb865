// Folders and pickers: the start folders of the recipe and project file pickers and the
// bundled user manual, which need no more than the state and the shell's paths.
#include "app/commands/command_families.hpp"
#include "app/commands/command_helpers.hpp"
#include "app/dispatch/command_outcome.hpp"
#include "app/dispatch/json_text.hpp"
#include "base/utf8.hpp"

namespace kestrum::app {

namespace {

// Names that are not valid text become U+FFFD, so the answer is valid JSON text; the folder is
// neither checked nor created.
CommandAnswer recipe_file_picker_root(const CommandContext& ctx) {
  return json_answer(quote_json(base::to_utf8_lossy(ctx.state().recipes_root.native())));
}

CommandAnswer project_file_picker_root(const CommandContext& ctx) {
  return json_answer(quote_json(base::to_utf8_lossy(ctx.state().projects_root.native())));
}

// A task, though it does little: it waits for the opener, which the event loop must not.
asio::awaitable<CommandAnswer> open_user_manual(const CommandContext& ctx) {
  auto answer = answer_manual_opened(ctx);
  co_return co_await std::move(answer);
}

}  // namespace

std::vector<CommandRow> folder_command_rows() {
  return {
      task_command("open_user_manual", CommandLock::none, {}, arguments(), open_user_manual),
      quick_command("recipe_file_picker_root", arguments(), recipe_file_picker_root),
      quick_command("project_file_picker_root", arguments(), project_file_picker_root),
  };
}

}  // namespace kestrum::app
