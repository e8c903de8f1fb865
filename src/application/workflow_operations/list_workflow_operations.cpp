// Listing every intent of the root in a fixed order, whatever order the file system lists
// them in. A folder whose name is no canonical identifier stops the listing: a guess about
// which operation it belongs to could start a second physical run.
#include "application/workflow_operations/operation_intents.hpp"

#include <algorithm>

#include "application/workflow_operations/workflow_files.hpp"
#include "base/utf8.hpp"
#include "platform/durable_errors.hpp"

namespace kestrum::application {

// Loads the stored intents into one sorted list and offers three filters over it. The filters
// touch no files: they take the list by value and return what is left, so callers move a fresh
// listing through one of them. Order survives the filtering, which is why callers can treat the
// first element as the earliest.
std::expected<std::vector<model::WorkflowOperationIntent>, CommandError> list_workflow_operations(
    const WorkflowRuns& runs) {
  const auto folder = runs.operations_folder();
  Intents intents;
  if (!runs.ports.file_system.stat(folder)) return intents;
  auto names = list_real_directories(runs.ports.file_system, folder);
  if (!names) {
    const std::string& cause = names.error().error.message;
    return std::unexpected(CommandError::make_recoverable(
        "workflow_operation_directory_read_failed",
        names.error().of_entry ? "Unable to inspect a durable Workflow operation. No new physical run was started: " + cause
                               : "Unable to inspect durable Workflow operations '" + platform::display_path(folder) +
                                     "'. No new physical run was started: " + cause));
  }
  // Names are checked before any folder is read, so a stray folder refuses the listing
  // whatever the directory order.
  for (const std::string& name : *names) {
    if (!base::is_valid_utf8(name)) {
      return std::unexpected(CommandError::make_recoverable(
          "workflow_operation_intent_invalid",
          "A durable Workflow operation has a non-Unicode identifier. No new physical run was started."));
    }
    // Parsing alone is not enough: an upper-case UUID is read without error, but its canonical
    // text differs from the folder name, so it is refused.
    auto canonical = canonical_workflow_operation_id(name);
    if (!canonical || *canonical != name) {
      return std::unexpected(CommandError::make_recoverable(
          "workflow_operation_intent_invalid", "Durable Workflow operation directory '" +
                                                   platform::display_path(folder / name) +
                                                   "' is invalid. No new physical run was started."));
    }
  }
  for (const std::string& name : *names) {
    auto intent = read_workflow_operation_intent(runs, name);
    if (!intent) return std::unexpected(std::move(intent.error()));
    // A folder without an intent is skipped, not treated as an error.
    if (*intent) intents.push_back(std::move(**intent));
  }
  // Folder names are unique, so the identifier settles each tie. Starts of 200 "b", 100 "c" and
  // 100 "a" come out as "a", "c", "b".
  std::ranges::sort(intents, [](const auto& a, const auto& b) {
    if (a.started_at_ms != b.started_at_ms) return a.started_at_ms < b.started_at_ms;
    return a.operation_id < b.operation_id;
  });
  return intents;
}

namespace {

// A reserved operation has not started, so it does not count as unresolved.
bool is_unresolved(model::WorkflowOperationPhase phase) {
  return phase == model::WorkflowOperationPhase::Started || phase == model::WorkflowOperationPhase::CommitPending;
}

template <class Keep>
Intents keep_only(Intents intents, Keep keep) {
  // erase_if drops what its test accepts, hence the negation; the elements kept stay in their
  // order.
  std::erase_if(intents, [&](const model::WorkflowOperationIntent& intent) { return !keep(intent); });
  return intents;
}

}  // namespace

Intents unresolved_operations_of_recipe(Intents intents, std::string_view recipe_id,
                                        std::optional<std::string_view> excluded) {
  return keep_only(std::move(intents), [&](const model::WorkflowOperationIntent& intent) {
    // An empty `excluded` is tested before it is dereferenced, and then no operation is left out.
    return intent.recipe_id == recipe_id && (!excluded || intent.operation_id != *excluded) &&
           is_unresolved(intent.phase);
  });
}

// Takes no recipe, so one operation of any recipe can hold up a Batch change.
Intents operations_blocking_batch_change(Intents intents) {
  return keep_only(std::move(intents), [](const model::WorkflowOperationIntent& intent) {
    return is_unresolved(intent.phase) || intent.phase == model::WorkflowOperationPhase::CommittedAwaitingCallerAck;
  });
}

// May return several; callers must handle none, one and more than one separately.
Intents committed_operations_awaiting_acknowledgement(Intents intents, std::string_view recipe_id) {
  return keep_only(std::move(intents), [&](const model::WorkflowOperationIntent& intent) {
    return intent.recipe_id == recipe_id && intent.phase == model::WorkflowOperationPhase::CommittedAwaitingCallerAck;
  });
}

}  // namespace kestrum::application
