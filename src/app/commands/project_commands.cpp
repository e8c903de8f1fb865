// The project library: listing, loading, saving and importing projects. Declared here; their
// handlers come with the project store.
#include "app/commands/command_families.hpp"
#include "records/project.hpp"

namespace kestrum::app {

std::vector<CommandRow> project_command_rows() {
  using enum CommandLock;
  constexpr TaskFailure kProjectFailure{"project_task_failed", "The project task stopped unexpectedly: "};
  return {
      task_command("list_projects", none, {kProjectFailure}, arguments()),
      task_command("load_project", none, {kProjectFailure}, arguments(argument<std::string>("projectId"))),
      task_command("save_project", none, {kProjectFailure},
                   arguments(argument<model::ProjectSaveRequest>("request"))),
      task_command("import_project_file", none, {kProjectFailure}, arguments(argument<std::string>("projectPath"))),
  };
}

}  // namespace kestrum::app
