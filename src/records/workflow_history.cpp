// Builds history items from run results and keeps the history's order and bound. Refuses
// nothing: every committed run has an item.
#include "records/workflow_history.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "base/trim_white_space.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::records {

// Condenses a run result into one history item and maintains the list of such items. Names come
// from tables indexed by the enumerator's numeric value, so their order must follow the
// enumerators. put_in_history_order sorts and cleans a whole list, while history_with_run only
// places one new item at the front and does not sort.
std::string_view workflow_run_status_name(model::WorkflowRunStatus status) {
  static constexpr std::array<std::string_view, 7> kNames = {
      "NotStarted", "Running", "Passed", "Failed", "Warning", "Error", "Skipped"};
  return kNames[static_cast<std::size_t>(status)];
}

// A further decision needs its name added here, at the index equal to its value, before it can be
// passed in.
std::string_view inspection_decision_name(model::ReferenceInspectionDecision decision) {
  static constexpr std::array<std::string_view, 3> kNames = {"Ok", "Ng", "Failed"};
  return kNames[static_cast<std::size_t>(decision)];
}

namespace {

// The first source that has something wins: the run's error, the first warning step with a
// message, the inspection decision, then the overall status. A warning step without a message is
// passed over, and messages of steps in other states are ignored.
std::string history_message(const model::WorkflowRunResult& result) {
  if (result.error_message) return *result.error_message;
  for (const auto& step : result.step_results) {
    if (step.status == model::WorkflowStepStatus::Warning && step.message) return *step.message;
  }
  if (result.inspection_result) {
    return "Inspection: " + std::string(inspection_decision_name(result.inspection_result->decision));
  }
  return std::string(workflow_run_status_name(result.overall_status));
}

}  // namespace

model::WorkflowRunHistoryItem make_workflow_run_history_item(const model::WorkflowRunResult& result) {
  model::WorkflowRunHistoryItem item;
  item.operation_id = result.operation_id;
  item.run_id = result.run_id;
  item.started_at_ms = result.started_at_ms;
  item.finished_at_ms = result.finished_at_ms;
  item.recipe_id = result.recipe_id;
  item.recipe_name = result.recipe_name;
  item.recipe_revision = result.recipe_revision;
  item.recipe_mode = result.recipe_mode;
  item.workflow_status = result.overall_status;
  if (result.inspection_result) {
    item.inspection_result = std::string(records::enum_text(result.inspection_result->decision));
    item.roi_count = result.inspection_result->roi_count;
    item.ng_count = result.inspection_result->ng_count;
  } else {
    // "-" marks a run without an inspection; the two counts then keep the item's initial values.
    item.inspection_result = "-";
  }
  item.output_folder = result.output_folder;
  item.result_json_path = result.result_json_path;
  item.message = history_message(result);
  return item;
}

void put_in_history_order(std::vector<model::WorkflowRunHistoryItem>& items) {
  // Runs before the cut, so blank items do not take places from real ones.
  std::erase_if(items, [](const auto& item) { return base::is_blank(item.run_id); });
  // The comparison must stay strict, as sorting requires. Start times 5, 9, 5 become 9, 5, 5, with
  // the two equal items in their earlier order.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return a.started_at_ms > b.started_at_ms;
  });
  if (items.size() > kWorkflowRunHistoryLimit) items.resize(kWorkflowRunHistoryLimit);
}

std::vector<model::WorkflowRunHistoryItem> history_with_run(
    std::vector<model::WorkflowRunHistoryItem> items, const model::WorkflowRunResult& result) {
  // Removal comes before the insertion, or the new item would be erased too. Recommitting a run in
  // a full list thus pushes no other run out.
  std::erase_if(items, [&](const auto& item) { return item.run_id == result.run_id; });
  items.insert(items.begin(), make_workflow_run_history_item(result));
  if (items.size() > kWorkflowRunHistoryLimit) items.resize(kWorkflowRunHistoryLimit);
  return items;
}

}  // namespace kestrum::records
