// Writing and removing an operation's intent folder. The folder is made durably before the
// file is published in it, so a crash never leaves a file whose folder entry can vanish.
#include "application/workflow_operations/operation_intents.hpp"

#include "application/workflow_operations/workflow_files.hpp"
#include "platform/durable_directory.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_file.hpp"
#include "platform/durable_publication.hpp"

namespace kestrum::application {

std::expected<void, CommandError> write_workflow_operation_intent(const WorkflowRuns& runs,
                                                                  const model::WorkflowOperationIntent& intent) {
  if (auto canonical = require_canonical_operation_id(intent.operation_id); !canonical) return canonical;
  if (auto made = platform::create_directory_durably(runs.ports, runs.operation_folder(intent.operation_id),
                                                     records::kWorkflowOperationFolderCommitKind);
      !made) {
    return made;
  }
  return commit_workflow_operation_intent_json(runs, intent);
}

std::expected<void, CommandError> remove_workflow_operation(const WorkflowRuns& runs, std::string_view operation_id) {
  if (auto canonical = require_canonical_operation_id(operation_id); !canonical) return canonical;
  const auto folder = runs.operation_folder(operation_id);
  if (!runs.ports.file_system.lstat(folder)) {
    if (runs.ports.durable_directories) runs.ports.durable_directories->forget_tree(folder);
    // Gone already, perhaps by a removal whose folder sync failed: synced now, so that an
    // answer of "removed" never comes back after a power cut.
    if (auto confirmed = platform::confirm_removal_durably(runs.ports.file_system, folder); !confirmed) {
      return std::unexpected(platform::io_step_error(records::kWorkflowOperationFolderCommitKind,
                                                     "sync removed Workflow operation", folder,
                                                     confirmed.error().error));
    }
    return {};
  }
  return platform::remove_directory_durably(runs.ports, folder, records::kWorkflowOperationFolderCommitKind);
}

}  // namespace kestrum::application
