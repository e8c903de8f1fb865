// Writing and removing the commit journal. The journal is the one copy of a finished run
// until the commit ends, so its text must read back as the very journal: anything the JSON
// form cannot carry would be committed differently on replay than it was answered.
#include "application/workflow_operations/commit_journal.hpp"

#include "application/workflow_operations/workflow_files.hpp"
#include "platform/durable_file.hpp"
#include "records/workflow.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::application {

// Both paths go in as text, the output folder in the same string form that the journal stores.
std::expected<void, CommandError> validate_workflow_commit_result(const WorkflowRuns& runs,
                                                                  const model::WorkflowRunResult& result,
                                                                  const std::filesystem::path& output_folder) {
  return records::validate_workflow_commit_result(result, runs.root.string(), output_folder.string());
}

std::expected<void, CommandError> write_workflow_commit_journal(const WorkflowRuns& runs,
                                                                const model::WorkflowRunResult& result,
                                                                const std::filesystem::path& output_folder,
                                                                const std::optional<std::string>& active_batch_id) {
  // Every check runs before the commit at the end, so a refused result leaves a journal already on
  // disk untouched.
  if (auto valid = validate_workflow_commit_result(runs, result, output_folder); !valid) return valid;
  // Optionals are equal when both are empty or both hold the same text: a result bound to no Batch
  // passes with no active id, but one bound to "b1" does not.
  if (!result.batch_binding_known || result.active_batch_id != active_batch_id) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_commit_journal_batch_mismatch", "The Workflow result does not match its durable Batch binding."));
  }
  const model::WorkflowCommitJournal journal{model::kWorkflowCommitJournalSchemaVersion, result,
                                             output_folder.string(), active_batch_id};
  const auto kind = records::kWorkflowCommitJournalCommitKind;
  auto text = records::workflow_file_text(journal, kind);
  if (!text) return std::unexpected(std::move(text.error()));
  // Parsing alone would not be enough, since a value can parse and still differ from what was
  // written; the whole journal is compared.
  auto read_back = records::from_json_slice<model::WorkflowCommitJournal>(*text);
  if (!read_back || !(*read_back == journal)) {
    // The parse error may be read only when read_back holds no value, so the choice of message
    // also guards that access.
    return std::unexpected(records::workflow_output_json_failed(
        kind, read_back ? "the result does not read back as it was written (a number that is not finite?)"
                        : read_back.error().display()));
  }
  // Commits the very text that was just read back, not a second serialisation.
  return platform::commit_file_durably(runs.ports, runs.journal_path(), *text, kind);
}

// Belongs after the outputs, history and Batch record are in place, because a replay has nothing
// to work from once the journal is gone.
std::expected<void, CommandError> remove_workflow_commit_journal(const WorkflowRuns& runs) {
  return platform::remove_file_durably(runs.ports, runs.journal_path(), records::kWorkflowCommitJournalCommitKind);
}

}  // namespace kestrum::application
