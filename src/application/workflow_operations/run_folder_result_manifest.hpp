// The result manifest of run folders, kept by the manifest writers of the reports: a folder's
// manifest is checked whole (backups recovered first, every artifact against its hash), and
// a new one lists the run result, the engine results the run holds and the files of its
// report receipt.
//
// Usage (a commit or its replay):
//   RunFolderResultManifest manifest(runs.ports);
//   commit_workflow_result(runs, result, folder, bound, link, manifest);
#pragma once

#include "application/workflow_operations/workflow_runs.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

class RunFolderResultManifest final : public WorkflowResultManifest {
 public:
  explicit RunFolderResultManifest(const platform::DurablePorts& ports) : ports_(ports) {}
  std::expected<bool, CommandError> check_existing_result_manifest(const std::filesystem::path& folder) override;
  std::expected<void, CommandError> write_workflow_result_manifest(const std::filesystem::path& folder,
                                                                   const model::WorkflowRunResult& result,
                                                                   std::string_view result_file_name) override;

 private:
  platform::DurablePorts ports_;
};

}  // namespace kestrum::application
