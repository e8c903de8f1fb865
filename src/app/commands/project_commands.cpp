// The project library: listing, loading, saving and importing projects, each as one work unit
// without the command lock; the store's own lock orders them. A project save does not depend
// on the frame source.
#include "app/commands/command_families.hpp"
#include "app/commands/run_library_task.hpp"
#include "application/library/file_project_store.hpp"
#include "application/library/import_document_file.hpp"
#include "application/library/project_documents.hpp"
#include "records/project.hpp"

namespace kestrum::app {
namespace {

// Captures nothing, since the library is handed to the lambda when the unit runs. As in the other
// handlers here, the unit is kept in a variable first and then moved into answer_library_task,
// which turns its result into the answer.
asio::awaitable<CommandAnswer> list_projects(const CommandContext& ctx) {
  auto unit =
      run_library_task(ctx, ctx.state().project_library,
                       [](application::ProjectLibrary& library) { return library.store->list(); });
  co_return co_await answer_library_task(std::move(unit));
}

asio::awaitable<CommandAnswer> load_project(const CommandContext& ctx, std::string project_id) {
  // The id is moved into the closure, so the unit owns its text and does not lean on this
  // coroutine's parameter while it runs. The lambda is not mutable: loading only reads the id.
  auto unit = run_library_task(ctx, ctx.state().project_library,
                               [id = std::move(project_id)](application::ProjectLibrary& library) {
                                 return application::load_project_document(library, id);
                               });
  co_return co_await answer_library_task(std::move(unit));
}

asio::awaitable<CommandAnswer> save_project(const CommandContext& ctx,
                                            model::ProjectSaveRequest request) {
  // The lambda is mutable because it gives its captured request away. Without that the capture
  // would be const and std::move could not move out of it. The request is spent after one call, so
  // the closure must not be run a second time.
  auto unit = run_library_task(
      ctx, ctx.state().project_library,
      [request = std::move(request)](application::ProjectLibrary& library) mutable {
        return application::save_project_document(library, std::move(request));
      });
  co_return co_await answer_library_task(std::move(unit));
}

asio::awaitable<CommandAnswer> import_project_file(const CommandContext& ctx,
                                                   std::string project_path) {
  auto unit =
      run_library_task(ctx, ctx.state().project_files,
                       [path = std::move(project_path)](application::FileProjectStore& store) {
                         return application::import_project_file_into_library(store, path);
                       });
  co_return co_await answer_library_task(std::move(unit));
}

}  // namespace

std::vector<CommandRow> project_command_rows() {
  using enum CommandLock;
  // One failure entry serves all four rows, so the code alone does not tell which project command
  // stopped. The text ends in a colon and a space to be continued by a cause.
  constexpr TaskFailure kProjectFailure{"project_task_failed",
                                        "The project task stopped unexpectedly: "};
  // `none` is CommandLock::none, brought in by the using enum above.
  return {
      task_command("list_projects", none, {kProjectFailure}, arguments(), list_projects),
      task_command("load_project", none, {kProjectFailure},
                   arguments(argument<std::string>("projectId")), load_project),
      task_command("save_project", none, {kProjectFailure},
                   arguments(argument<model::ProjectSaveRequest>("request")), save_project),
      task_command("import_project_file", none, {kProjectFailure},
                   arguments(argument<std::string>("projectPath")), import_project_file),
  };
}

}  // namespace kestrum::app
