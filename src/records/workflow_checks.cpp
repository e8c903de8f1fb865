// Identity, schema, fingerprint and folder checks of stored workflow results, each refusal
// with its code and text. A path that leaves the WorkflowRuns root, or names another
// operation's folder, is refused before anything is read from or written to it.
#include "records/workflow_checks.hpp"

#include <vector>

#include "base/utf8.hpp"
#include "records/workflow.hpp"

namespace kestrum::records {

namespace {

// Decides whether a parsed workflow result, operation intent or commit journal may be used, and
// answers the first rule broken as a recoverable error. Because each check stops at its first
// refusal, the order of the tests decides which code a caller sees. The path rules live in one
// place, validate_workflow_output_path, which the stored-result, commit, intent and journal checks
// all reach. The recovered-result check compares identity, schema and batch only. No state is kept
// between calls, and paths are compared as text without asking the file system.
bool is_hex_digit(char c, bool upper_allowed) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (upper_allowed && c >= 'A' && c <= 'F');
}

// An empty id has to fail here: the suffix built from it would be just "_", and a folder named
// "run_" would then pass for it. Bytes outside ASCII fall in none of the ranges and fail too.
bool is_output_id(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

model::CommandError output_path_invalid() {
  return model::CommandError::make_recoverable(std::string(kWorkflowOutputPathInvalidCode),
                                               std::string(kWorkflowOutputPathInvalidMessage));
}

// Drops the folder text that a successful path check gives back, so callers pass on either nothing
// or the path error unchanged.
std::expected<void, model::CommandError> check_own_paths(const model::WorkflowRunResult& result,
                                                         std::string_view root,
                                                         std::string_view id) {
  auto folder = validate_workflow_output_path(root, id, result.output_folder, result.result_json_path);
  if (!folder) return std::unexpected(folder.error());
  return {};
}

}  // namespace

// The returned views point into `path`, so its text must outlive them. "/a//b/./" gives "/", "a",
// "b", while "./a" keeps its leading "." and so differs from "a". ".." stays an ordinary component
// and is not resolved.
std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  if (!path.empty() && path.front() == '/') {
    out.push_back("/");
    i = 1;
  }
  // The bound includes path.size() so that a last name without a closing "/" and a trailing "/"
  // end the same way: the final pass finds no separator, takes what is left, possibly nothing, and
  // moves `i` past the end.
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(i, end - i);
    // A "." is dropped only once something precedes it, which includes the "/" of an absolute
    // path, so "/." equals "/".
    if (!name.empty() && !(name == "." && !out.empty())) out.push_back(name);
    i = end + 1;
  }
  return out;
}

bool same_path(std::string_view a, std::string_view b) {
  return path_components(a) == path_components(b);
}

bool is_canonical_workflow_operation_id(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Zero-based places of the hyphens: 8 digits fill 0 to 7, and each group of 4 plus its hyphen
    // then moves the place on by 5, giving 13, 18 and 23. The last 12 digits end at 35.
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_hex_digit(text[i], false)) return false;
  }
  return true;
}

bool is_configuration_fingerprint(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!is_hex_digit(c, true)) return false;
  }
  return true;
}

// Works on components, so "/runs/" and "/runs" are the same root. With root "/runs" and id "ab-1",
// the folder "/runs/demo_ab-1" passes, "/runs/x/demo_ab-1" fails on its parent and
// "/runs/demo_ab-2" on its suffix.
std::expected<std::string, model::CommandError> validate_workflow_output_path(
    std::string_view root, std::string_view id, std::string_view output_folder,
    std::string_view result_json_path) {
  if (!is_output_id(id)) return std::unexpected(output_path_invalid());
  auto folder = path_components(output_folder);
  auto root_parts = path_components(root);
  // This must precede back() and the end() - 1 below, which need at least one component. It also
  // refuses an empty root, which would otherwise equal the empty parent of a bare relative folder
  // name.
  if (folder.empty() || root_parts.empty()) return std::unexpected(output_path_invalid());
  std::string_view name = folder.back();
  if (name == "/" || name == ".." || name == ".") return std::unexpected(output_path_invalid());
  std::vector<std::string_view> parent(folder.begin(), folder.end() - 1);
  // Equality, not a prefix test, so the folder sits directly under the root. As ".." is kept as a
  // component, "/runs/../demo_ab-1" has the parent "/runs/.." and is refused.
  if (parent != root_parts) return std::unexpected(output_path_invalid());
  std::string suffix = "_" + std::string(id);
  if (!base::is_valid_utf8(name) || !name.ends_with(suffix)) {
    return std::unexpected(output_path_invalid());
  }
  auto file = path_components(result_json_path);
  // Reuses the folder's components to build the only result path accepted. `parent` and `name`
  // were taken before this, so growing the vector does not disturb them.
  folder.push_back(kWorkflowRunResultFileName);
  if (file != folder) return std::unexpected(output_path_invalid());
  return std::string(output_folder);
}

std::expected<void, model::CommandError> check_stored_workflow_result(
    const model::WorkflowRunResult& result, std::string_view path, std::string_view folder,
    std::string_view operation_id, std::string_view root) {
  using model::CommandError;
  const std::string shown(path);
  // The schema is judged first, since the later tests rely on fields whose meaning a newer schema
  // might change. Older schemas go through.
  if (result.schema_version > model::kWorkflowResultSchemaVersion) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_result_schema_unsupported", "Workflow result '" + shown +
                                                  "' uses unsupported schema version " +
                                                  std::to_string(result.schema_version) + "."));
  }
  // Only the current schema has to declare its binding; an older result without one passes here
  // and is stopped later by check_recovered_workflow_result if it is to be recovered.
  if (result.schema_version == model::kWorkflowResultSchemaVersion && !result.batch_binding_known) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_result_invalid",
        "Workflow result '" + shown + "' does not declare its Batch binding."));
  }
  // Both identifiers must match, so the path check below can use `operation_id` for either of
  // them.
  if (result.operation_id != operation_id || result.run_id != operation_id) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_result_mismatch",
        "Workflow output '" + std::string(folder) + "' does not belong to operation '" +
            std::string(operation_id) + "'. No new physical run was started."));
  }
  return check_own_paths(result, root, operation_id);
}

// Stricter than the stored-result check: an older schema is refused as well as a newer one. There
// is no requested id to compare with, so the result must prove its own identity by two equal,
// canonical identifiers.
std::expected<void, model::CommandError> validate_workflow_commit_result(
    const model::WorkflowRunResult& result, std::string_view root,
    std::string_view journal_output_folder) {
  using model::CommandError;
  if (result.schema_version != model::kWorkflowResultSchemaVersion) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_commit_result_schema_unsupported",
        "Workflow result schema " + std::to_string(result.schema_version) +
            " cannot be committed by schema " +
            std::to_string(model::kWorkflowResultSchemaVersion) + "."));
  }
  if (result.operation_id != result.run_id || !is_canonical_workflow_operation_id(result.operation_id)) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_commit_result_identity_invalid",
        "The Workflow commit result has an invalid operation/run identity."));
  }
  if (!is_configuration_fingerprint(result.configuration_fingerprint)) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_commit_result_configuration_invalid",
        "The Workflow commit result has an invalid configuration fingerprint."));
  }
  // Uses the result's own run id, which is why the identity test has to come first.
  if (auto paths = check_own_paths(result, root, result.run_id); !paths) return paths;
  // The result's folder is known to be valid by now, so agreeing with it also ties the journal's
  // folder to the root and the run. A trailing "/" on one side makes no difference.
  if (!same_path(result.output_folder, journal_output_folder)) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_commit_result_path_mismatch",
        "The Workflow commit result does not match its journal output folder."));
  }
  return {};
}

std::expected<void, model::CommandError> check_recovered_workflow_result(
    const model::WorkflowRunResult& result, const WorkflowRecoveryExpectation& expected) {
  using model::CommandError;
  const std::string id(expected.operation_id);
  // An operation id stands for one exact request. The same id with recipe revision 4 stored and 5
  // expected is a conflict, even if all else agrees.
  if (result.operation_id != expected.operation_id || result.run_id != expected.operation_id ||
      result.recipe_id != expected.recipe_id || result.recipe_revision != expected.recipe_revision ||
      result.configuration_fingerprint != expected.configuration_fingerprint) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_request_conflict",
        "Workflow operation '" + id +
            "' is already bound to a different Recipe revision or configuration."));
  }
  // Has to precede the batch comparison: when the binding is unknown, an absent batch id does not
  // mean that the run had no batch.
  if (result.schema_version != model::kWorkflowResultSchemaVersion || !result.batch_binding_known) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_batch_binding_unknown",
        "Workflow operation '" + id +
            "' is committed, but its Batch binding cannot be safely reconciled with the current "
            "application version. The committed run was not added to the active Batch."));
  }
  std::optional<std::string_view> stored;
  if (result.active_batch_id) stored = *result.active_batch_id;
  // Two absent batches are equal, and an absent one never equals a present one. "none" below is
  // only message text and takes no part in the comparison.
  if (stored != expected.active_batch_id) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_batch_binding_conflict",
        "Workflow operation '" + id + "' is already committed for Batch '" +
            std::string(stored.value_or("none")) + "' and cannot be reused for the current Batch '" +
            std::string(expected.active_batch_id.value_or("none")) +
            "'. No new physical run was started."));
  }
  return {};
}

std::expected<void, model::CommandError> validate_workflow_operation_intent(
    const model::WorkflowOperationIntent& intent, std::string_view requested_id,
    std::string_view root) {
  using model::CommandError;
  if (intent.schema_version != model::kWorkflowOperationIntentSchemaVersion) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_intent_version_unsupported",
        "The pending Workflow operation uses an unsupported schema version. No new physical run "
        "was started."));
  }
  if (intent.operation_id != requested_id || !is_configuration_fingerprint(intent.configuration_fingerprint)) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_intent_invalid",
        "The pending Workflow operation binding is invalid. No new physical run was started."));
  }
  // An intent holds no result path, so the expected one is built from its folder and the file half
  // of the check adds nothing. The folder half does the work: parent, name and id. A folder ending
  // in "/" still matches, as "//" counts as one separator.
  std::string file = intent.output_folder + "/" + std::string(kWorkflowRunResultFileName);
  auto folder = validate_workflow_output_path(root, requested_id, intent.output_folder, file);
  if (!folder) return std::unexpected(folder.error());
  return {};
}

std::expected<void, model::CommandError> validate_workflow_commit_journal(
    const model::WorkflowCommitJournal& journal, std::string_view root,
    std::optional<std::string_view> active_batch_id) {
  using model::CommandError;
  if (journal.schema_version != model::kWorkflowCommitJournalSchemaVersion) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_commit_journal_version_unsupported",
        "The pending Workflow commit journal uses an unsupported schema version."));
  }
  // Checks the result against the journal's folder first, so a damaged result is reported as such
  // and not as a batch mismatch.
  if (auto ok = validate_workflow_commit_result(journal.result, root, journal.output_folder); !ok) return ok;
  std::optional<std::string_view> journal_batch;
  if (journal.active_batch_id) journal_batch = *journal.active_batch_id;
  // Three bindings must agree: the active batch, the journal's and the result's. This compares the
  // first two and the next test the last two. Both refusals share one code and differ in their
  // text.
  if (journal_batch != active_batch_id) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_commit_journal_batch_mismatch",
        "The pending Workflow commit cannot be reconciled because its active Batch changed."));
  }
  if (!journal.result.batch_binding_known || journal.result.active_batch_id != journal.active_batch_id) {
    return std::unexpected(CommandError::make_recoverable(
        "workflow_commit_journal_batch_mismatch",
        "The pending Workflow result does not match its journal Batch binding."));
  }
  return {};
}

}  // namespace kestrum::records
