// The checks a workflow run result must pass where it is stored or read back: the run
// folder rule, the read-back of "workflow_run_result.json" for one operation, the commit
// journal's result, and a recovered result against the request. Pure functions over parsed
// records; the file reads and recoveries around them belong to the workflow operations.
//
// Usage:
//   auto folder = records::validate_workflow_output_path(root, id, result.output_folder,
//                                                        result.result_json_path);
//   if (auto ok = records::check_stored_workflow_result(result, path, folder, id, root); !ok) ...
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/command_error.hpp"
#include "model/workflow.hpp"

namespace kestrum::records {

// 36 characters, lower-case hexadecimal digits in groups 8-4-4-4-12 joined by "-": the only
// text a parsed UUID gives back.
bool is_canonical_workflow_operation_id(std::string_view text);
// Exactly 64 characters, each 0-9, a-f or A-F.
bool is_configuration_fingerprint(std::string_view text);

inline constexpr std::string_view kWorkflowOutputPathInvalidCode = "workflow_output_path_invalid";
inline constexpr std::string_view kWorkflowOutputPathInvalidMessage =
    "The saved workflow output path is outside the WorkflowRuns directory.";

// "/" for an absolute path, then every name; runs of "/" and "." names do not count (a
// leading "." of a relative path does). Two paths are the same when these are equal.
std::vector<std::string_view> path_components(std::string_view path);
bool same_path(std::string_view a, std::string_view b);

// The pair is valid for `id` when the id is non-empty ASCII letters, digits, "_" and "-";
// the folder's parent is `root` and its name (valid UTF-8) ends with "_" + id; and the
// result path is the folder joined with "workflow_run_result.json". Paths are compared
// component by component ("/" runs and "." components do not matter; ".." does). Gives the
// folder as given.
std::expected<std::string, model::CommandError> validate_workflow_output_path(
    std::string_view root, std::string_view id, std::string_view output_folder,
    std::string_view result_json_path);

// What "workflow_run_result.json" at `path` in `folder` must satisfy once parsed, for the
// canonical operation `operation_id`: a schema no newer than 3, a declared batch binding at
// 3, its identity, and its own paths. A foreign result is named by the folder it was read
// from, which is where the operator finds it, not by the folder it claims.
std::expected<void, model::CommandError> check_stored_workflow_result(
    const model::WorkflowRunResult& result, std::string_view path, std::string_view folder,
    std::string_view operation_id, std::string_view root);

// What the commit journal's result must satisfy, before the journal is written and when it
// is replayed: schema exactly 3, a canonical identity, a fingerprint, its paths, and the
// journal's output folder.
std::expected<void, model::CommandError> validate_workflow_commit_result(
    const model::WorkflowRunResult& result, std::string_view root,
    std::string_view journal_output_folder);

// What the request's operation expects of its recovered result.
struct WorkflowRecoveryExpectation {
  std::string_view operation_id;  // canonical
  std::string_view recipe_id;
  std::uint64_t recipe_revision = 0;
  std::string_view configuration_fingerprint;  // of the request's recipe document
  std::optional<std::string_view> active_batch_id;  // the batch active now
};

std::expected<void, model::CommandError> check_recovered_workflow_result(
    const model::WorkflowRunResult& result, const WorkflowRecoveryExpectation& expected);

// An intent read for the requested canonical operation: schema 1, the same identifier, a
// fingerprint, and an output folder of this operation under `root`.
std::expected<void, model::CommandError> validate_workflow_operation_intent(
    const model::WorkflowOperationIntent& intent, std::string_view requested_id,
    std::string_view root);

// A journal found on disk before it is replayed: schema 1, its result as a commit result
// for its output folder, and its batch binding equal to the batch active now (none matches
// only none) and to its result's.
std::expected<void, model::CommandError> validate_workflow_commit_journal(
    const model::WorkflowCommitJournal& journal, std::string_view root,
    std::optional<std::string_view> active_batch_id);

}  // namespace kestrum::records
