// The workflow files' texts: the serialization failure of a workflow file, the history
// file as a pretty array, and the history read back in history order.
#include "records/workflow.hpp"

#include "records/workflow_history.hpp"

namespace kestrum::records {

model::CommandError workflow_output_json_failed(std::string_view kind, std::string_view cause) {
  return model::CommandError::make_unrecoverable(
      std::string(kWorkflowOutputJsonFailedCode),
      "Unable to serialize " + std::string(kind) + ": " + std::string(cause));
}

std::expected<std::string, model::CommandError> workflow_run_history_file_text(
    const std::vector<model::WorkflowRunHistoryItem>& items) {
  return workflow_file_text(items, kWorkflowHistoryCommitKind);
}

std::expected<std::vector<model::WorkflowRunHistoryItem>, ReadError>
workflow_run_history_from_json_slice(std::string_view bytes) {
  auto items = from_json_slice<std::vector<model::WorkflowRunHistoryItem>>(bytes);
  if (items) put_in_history_order(*items);
  return items;
}

}  // namespace kestrum::records
