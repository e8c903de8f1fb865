// The run history: items projected from run results with their one-line message, the
// stored order (newest first, at most 50, blank run ids dropped), the file text and the
// list after a commit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.hpp"
#include "support/record_forms.hpp"
#include "records/workflow.hpp"
#include "records/workflow_history.hpp"

namespace kestrum::records::testing {
namespace {

using model::WorkflowRunHistoryItem;

// Checks the run history from both ends: items made by hand go through the file text and back, and
// items projected from a full run result are compared member by member. The hand-made items differ
// only in run id and start time, which decide what the stored list keeps and in which order.
// Adding a run takes a list and returns the new one, so callers must keep the returned list.
// Members left unset here appear with their defaults in the file text test.
WorkflowRunHistoryItem item(std::string run_id, std::uint64_t started) {
  WorkflowRunHistoryItem i;
  i.run_id = std::move(run_id);
  i.started_at_ms = started;
  i.recipe_id = "recipe-42";
  i.recipe_name = "Line A";
  i.inspection_result = "-";
  i.output_folder = "/o";
  i.result_json_path = "/o/workflow_run_result.json";
  i.message = "Passed";
  return i;
}

// A failed write is recorded as a test failure and gives an empty string, so the caller can go on
// without reading a missing value.
std::string history_text(const std::vector<WorkflowRunHistoryItem>& items) {
  auto text = workflow_run_history_file_text(items);
  EXPECT_TRUE(text.has_value());
  return text ? *text : std::string();
}

TEST(WorkflowRunHistory, SixtyItemsReadAsTheFiftyNewest) {
  std::vector<WorkflowRunHistoryItem> items;
  // The items go in oldest first, with starts 1000 to 1059, so the list has to be reordered as
  // well as cut. Keeping the 50 latest leaves starts 1059 down to 1010, which are run-59 to
  // run-10.
  for (std::uint64_t i = 0; i < 60; ++i) items.push_back(item("run-" + std::to_string(i), 1000 + i));
  auto read = workflow_run_history_from_json_slice(history_text(items));
  ASSERT_TRUE(read.has_value()) << read.error().display();
  ASSERT_EQ(read->size(), 50u);
  EXPECT_EQ(read->front().run_id, "run-59");
  EXPECT_EQ(read->back().run_id, "run-10");

  // Appending to it writes exactly 50, the new run first.
  auto result = full_result();
  // The list is already full, so the new run pushes out the oldest item, run-10, and run-11
  // becomes the last.
  auto appended = history_with_run(*read, result);
  ASSERT_EQ(appended.size(), 50u);
  EXPECT_EQ(appended.front().run_id, result.run_id);
  EXPECT_EQ(appended.back().run_id, "run-11");
}

TEST(WorkflowRunHistory, OrderIsStableAndBlankRunIdsAreDropped) {
  // The two blank ids carry the latest starts, 99 and 100, so they would lead the list if they
  // were kept. One of them holds a no-break space, which counts as blank too.
  std::vector<WorkflowRunHistoryItem> items = {item("a", 5), item("b", 9), item(" \u00a0\t", 99),
                                               item("c", 5), item("", 100), item("d", 9)};
  auto read = workflow_run_history_from_json_slice(history_text(items));
  ASSERT_TRUE(read.has_value()) << read.error().display();
  std::vector<std::string> ids;
  for (const auto& i : *read) ids.push_back(i.run_id);
  // Items with equal starts keep their input order: b before d at 9, then a before c at 5.
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "d", "a", "c"}));
}

TEST(WorkflowRunHistory, FileTextLayout) {
  // An empty history is still a valid file: an empty list and a line feed.
  EXPECT_EQ(history_text({}), "[]\n");
  auto one = item("r", 1);
  one.finished_at_ms = std::nullopt;
  EXPECT_EQ(history_text({one}),
            "[\n"
            "  {\n"
            "    \"operationId\": \"\",\n"
            "    \"runId\": \"r\",\n"
            "    \"startedAtMs\": 1,\n"
            "    \"finishedAtMs\": null,\n"
            "    \"recipeId\": \"recipe-42\",\n"
            "    \"recipeName\": \"Line A\",\n"
            "    \"recipeRevision\": 0,\n"
            "    \"recipeMode\": \"draft\",\n"
            "    \"workflowStatus\": \"not-started\",\n"
            "    \"inspectionResult\": \"-\",\n"
            "    \"roiCount\": 0,\n"
            "    \"ngCount\": 0,\n"
            "    \"outputFolder\": \"/o\",\n"
            "    \"resultJsonPath\": \"/o/workflow_run_result.json\",\n"
            "    \"message\": \"Passed\"\n"
            "  }\n"
            "]\n");
}

TEST(WorkflowRunHistory, ReaderRules) {
  // This item leaves out operationId, finishedAtMs and recipeRevision, and gives the status as a
  // one-key object. The checks below show what each of these reads as.
  constexpr std::string_view kItem =
      R"({"runId":"r","startedAtMs":1,"recipeId":"x","recipeName":"n","recipeMode":"mixed","workflowStatus":{"warning":null},"inspectionResult":"ng","roiCount":2,"ngCount":1,"outputFolder":"o","resultJsonPath":"p","message":"m"})";
  auto read = read_as<WorkflowRunHistoryItem>(kItem, Form::kSlice);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(read->operation_id, "");
  EXPECT_EQ(read->recipe_revision, 0u);
  EXPECT_FALSE(read->finished_at_ms.has_value());
  EXPECT_EQ(read->workflow_status, model::WorkflowRunStatus::Warning);

  auto as_array = read_as<WorkflowRunHistoryItem>(
      R"(["op","r",1,null,"x","n",0,"mixed","warning","ng",2,1,"o","p","m"])", Form::kSlice);
  ASSERT_TRUE(as_array.has_value()) << as_array.error().display();
  // The array form has to give operationId a value, "op", while the object above left it out.
  // Setting it here makes the two records comparable as a whole.
  read->operation_id = "op";
  EXPECT_EQ(*as_array, *read);

  // The array form has no optional tail: 14 values are refused, and column 62 is the closing
  // bracket where the missing message was expected.
  EXPECT_EQ(read_error<WorkflowRunHistoryItem>(
                R"(["op","r",1,null,"x","n",0,"mixed","warning","ng",2,1,"o","p"])", Form::kSlice),
            "invalid length 14, expected struct WorkflowRunHistoryItem with 15 elements at line 1 "
            "column 62");

  std::string without_run(kItem);
  // Position 1 is just after the opening brace, and the erased length covers the member with its
  // comma, so the rest is still valid JSON.
  without_run.erase(1, std::string_view(R"("runId":"r",)").size());
  // One bad item refuses the whole list, even though the item before it reads well. The message
  // alone carries no position, unlike the text compared above.
  auto history = workflow_run_history_from_json_slice("[" + std::string(kItem) + "," + without_run + "]");
  ASSERT_FALSE(history.has_value());
  EXPECT_EQ(history.error().message, "missing field `runId`");

  EXPECT_FALSE(workflow_run_history_from_json_slice(kItem).has_value());  // an object, not a list
  auto trailing = workflow_run_history_from_json_slice("[] x");
  ASSERT_FALSE(trailing.has_value());
  EXPECT_EQ(trailing.error().message, "trailing characters");
}

TEST(WorkflowRunHistory, ItemOfACommittedRun) {
  auto result = full_result();
  auto i = make_workflow_run_history_item(result);
  EXPECT_EQ(i.operation_id, result.operation_id);
  EXPECT_EQ(i.run_id, result.run_id);
  EXPECT_EQ(i.finished_at_ms, result.finished_at_ms);
  EXPECT_EQ(i.recipe_revision, 7u);
  EXPECT_EQ(i.workflow_status, model::WorkflowRunStatus::Failed);
  EXPECT_EQ(i.inspection_result, "ng");
  EXPECT_EQ(i.roi_count, 2u);
  EXPECT_EQ(i.ng_count, 1u);
  EXPECT_EQ(i.output_folder, result.output_folder);
  EXPECT_EQ(i.result_json_path, result.result_json_path);

  struct Row {
    std::string_view rule;
    bool error_message;
    bool warning_step_message;
    bool inspection;
    std::string_view message;
  };
  // Each row takes away one more source than the row before, so the next one in line must supply
  // the message. The last two give the enumerators' names, Ng and Failed, not the lower-case JSON
  // texts.
  const Row rows[] = {
      {"the error message first", true, true, true, "Report stopped."},
      {"then the first warning step's message", false, true, true, "Warning"},
      {"then the inspection decision's name", false, false, true, "Inspection: Ng"},
      {"else the overall status's name", false, false, false, "Failed"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    auto r = full_result();
    if (!row.error_message) r.error_message.reset();
    // Only the message is removed and the step stays, so a warning step without a message must be
    // passed over.
    if (!row.warning_step_message) r.step_results[0].message.reset();
    if (!row.inspection) r.inspection_result.reset();
    auto projected = make_workflow_run_history_item(r);
    EXPECT_EQ(projected.message, row.message);
    // Without an inspection the result is a dash and the ROI count is 0, so the item still has a
    // value for both.
    if (!row.inspection) {
      EXPECT_EQ(projected.inspection_result, "-");
      EXPECT_EQ(projected.roi_count, 0u);
    }
  }
  auto passed = full_result();
  passed.error_message.reset();
  passed.step_results.clear();
  passed.inspection_result.reset();
  // NotStarted tells the enumerator's name apart from the JSON text not-started; with Failed, only
  // the capital letter differs.
  passed.overall_status = model::WorkflowRunStatus::NotStarted;
  EXPECT_EQ(make_workflow_run_history_item(passed).message, "NotStarted");
}

TEST(WorkflowRunHistory, CommittingARunAgainReplacesItsItem) {
  auto first = full_result();
  std::vector<WorkflowRunHistoryItem> items = {item("older", 1)};
  items = history_with_run(items, first);
  // The second result has the same run id as the first and a changed recipe name, so the name
  // shows which of the two was kept.
  auto again = full_result();
  again.recipe_name = "Renamed";
  items = history_with_run(items, again);
  // Two items, not three: the earlier entry for this run is gone, and the unrelated run is
  // untouched.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].recipe_name, "Renamed");
  EXPECT_EQ(items[1].run_id, "older");
}

}  // namespace
}  // namespace kestrum::records::testing
