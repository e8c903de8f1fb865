// Both steps take the result folder's manifest lock inside the writers, so a replay at the
// first command and an export of the same folder never interleave their reads and writes.
#include "application/workflow_operations/run_folder_result_manifest.hpp"

#include "application/archive/check_existing_result_manifest.hpp"
#include "application/archive/write_workflow_result_manifest.hpp"

namespace kestrum::application {

std::expected<bool, CommandError> RunFolderResultManifest::check_existing_result_manifest(
    const std::filesystem::path& folder) {
  return application::check_existing_result_manifest(ports_, folder);
}

std::expected<void, CommandError> RunFolderResultManifest::write_workflow_result_manifest(
    const std::filesystem::path& folder, const model::WorkflowRunResult& result, std::string_view result_file_name) {
  return application::write_workflow_result_manifest(ports_, folder, result, result_file_name);
}

}  // namespace kestrum::application
