// The pretty JSON files of the WorkflowRuns root and its run folders: a record written as
// pretty text with one line feed and published durably under its kind, and the plain read
// of a stored file. Every workflow file goes through these.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/workflow_operations/workflow_runs.hpp"
#include "platform/durable_file.hpp"
#include "records/auto_measurement_results.hpp"
#include "records/inspection.hpp"
#include "records/workflow.hpp"

namespace kestrum::application {

template <class T>
std::expected<void, CommandError> commit_workflow_json(const WorkflowRuns& runs, const std::filesystem::path& path,
                                                       const T& record, std::string_view kind) {
  auto text = records::workflow_file_text(record, kind);
  if (!text) return std::unexpected(std::move(text.error()));
  return platform::commit_file_durably(runs.ports, path, *text, kind);
}

inline std::expected<void, CommandError> commit_workflow_history_json(
    const WorkflowRuns& runs, const std::vector<model::WorkflowRunHistoryItem>& items) {
  return commit_workflow_json(runs, runs.history_path(), items, records::kWorkflowHistoryCommitKind);
}

inline std::expected<void, CommandError> commit_workflow_operation_intent_json(
    const WorkflowRuns& runs, const model::WorkflowOperationIntent& intent) {
  return commit_workflow_json(runs, runs.intent_path(intent.operation_id), intent,
                              records::kWorkflowOperationIntentCommitKind);
}

inline constexpr std::string_view kAutoMeasurementResultFileName = "auto_measurement_result.json";
inline constexpr std::string_view kInspectionResultFileName = "inspection_result.json";
inline constexpr std::string_view kAutoMeasurementResultCommitKind = "workflow_auto_measurement";
inline constexpr std::string_view kInspectionResultCommitKind = "workflow_inspection";

inline std::expected<void, CommandError> commit_auto_measurement_result_json(
    const WorkflowRuns& runs, const std::filesystem::path& folder, const model::AutoMeasurementBatchResult& result) {
  return commit_workflow_json(runs, folder / kAutoMeasurementResultFileName, result, kAutoMeasurementResultCommitKind);
}

inline std::expected<void, CommandError> commit_inspection_result_json(
    const WorkflowRuns& runs, const std::filesystem::path& folder, const model::ReferenceInspectionResult& result) {
  return commit_workflow_json(runs, folder / kInspectionResultFileName, result, kInspectionResultCommitKind);
}

inline std::expected<void, CommandError> commit_workflow_run_result_json(const WorkflowRuns& runs,
                                                                         const std::filesystem::path& folder,
                                                                         const model::WorkflowRunResult& result) {
  return commit_workflow_json(runs, folder / records::kWorkflowRunResultFileName, result,
                              records::kWorkflowResultCommitKind);
}

// What a name that exists but is no regular file (a folder, a FIFO, a device) stands for: no
// stored file, or a file that cannot be read.
enum class NonRegularFile { absent, unreadable };

// A stored file read the way every workflow file is: its interrupted commit finished first,
// then its bytes, none when there is no file at `path` (nor, by default, a regular one). A
// failed recovery is its own error; a failed read answers `read_failed_code` with
// "Unable to read <what> '<path>': …".
std::expected<std::optional<std::string>, CommandError> read_committed_file(
    const WorkflowRuns& runs, const std::filesystem::path& path, std::string_view kind,
    std::string_view read_failed_code, std::string_view what, NonRegularFile non_regular = NonRegularFile::absent);

// The bytes of a regular file (links followed); none when nothing is at `path`, or, by
// default, when what is there is no regular file.
std::expected<std::optional<std::string>, platform::IoError> read_regular_file(
    platform::FileSystem& file_system, const std::filesystem::path& path,
    NonRegularFile non_regular = NonRegularFile::absent);

struct ListingError {
  platform::IoError error;
  bool of_entry = false;  // the folder opened, one of its entries could not be examined
};

// Entries of `folder` that are directories themselves (a link to one is no directory here).
// Names are the directory's bytes.
std::expected<std::vector<std::string>, ListingError> list_real_directories(platform::FileSystem& file_system,
                                                                             const std::filesystem::path& folder);

}  // namespace kestrum::application
