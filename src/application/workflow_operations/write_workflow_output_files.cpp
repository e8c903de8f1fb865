// The files a commit writes into a run folder. The whole result goes last among the JSON
// files: its presence marks the run committed, so it never stands beside missing parts. A
// manifest already in the folder is kept, so a replay leaves the manifest of the first commit.
#include "application/workflow_operations/run_history.hpp"

#include "application/workflow_operations/workflow_files.hpp"
#include "platform/create_directories.hpp"
#include "platform/durable_errors.hpp"

namespace kestrum::application {

std::expected<void, CommandError> write_workflow_output_files(const WorkflowRuns& runs,
                                                              const std::filesystem::path& folder,
                                                              const model::WorkflowRunResult& result,
                                                              WorkflowResultManifest& manifest) {
  auto made = platform::create_directories(runs.ports.file_system, folder);
  if (!made) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_output_directory_failed",
        "Unable to create workflow output directory '" + platform::display_path(folder) + "': " + made.error().message));
  }
  // Made here unflushed (the folder of a replay, or one removed by hand since): whatever the
  // memory says of a folder that had this name, this one's entry is flushed by its first commit.
  if (!made->empty() && runs.ports.durable_directories) runs.ports.durable_directories->forget_tree(folder);
  auto has_manifest = manifest.check_existing_result_manifest(folder);
  if (!has_manifest) return std::unexpected(std::move(has_manifest.error()));
  if (result.auto_measurement_result) {
    if (auto done = commit_auto_measurement_result_json(runs, folder, *result.auto_measurement_result); !done) {
      return done;
    }
  }
  if (result.inspection_result) {
    if (auto done = commit_inspection_result_json(runs, folder, *result.inspection_result); !done) return done;
  }
  if (auto done = commit_workflow_run_result_json(runs, folder, result); !done) return done;
  if (*has_manifest) return {};
  return manifest.write_workflow_result_manifest(folder, result, records::kWorkflowRunResultFileName);
}

}  // namespace kestrum::application
