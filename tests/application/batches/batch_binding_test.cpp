// Binding committed Workflow results to the active Batch: which results a Batch takes or
// refuses, the same result recorded however often it is repeated, the ledger and its session
// kept paired, the recipe binding asked before a run, and what a failed ledger commit leaves.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "application/batches/batch_csv.hpp"
#include "batch_fixture.hpp"

namespace kestrum::application::testing {
namespace {

using platform::FsOperation;

// Every test starts with an active Batch that has no runs. The workspace comes from recover()
// while the object is built, and SetUp then starts the Batch in it. The members session and id are
// copies from that moment, so later records do not show in them.
class BatchBinding : public BatchFixture {
 public:
  void SetUp() override {
    session = started(workspace);
    id = session.batch_id;
  }
  // On success the pointer leads to the session inside the workspace and not to a copy, so it
  // shows the state after the record. It is null when there is no active Batch, hence the double
  // check of outcome and pointer in the tests.
  std::expected<const model::BatchSessionInfo*, CommandError> record(const model::WorkflowRunResult& r) {
    return record_workflow_result_in_batch(workspace, r);
  }
  BatchWorkspace workspace = recover();
  model::BatchSessionInfo session;
  std::string id;
};

TEST_F(BatchBinding, ANewBoundResultIsAddedToTheLedgerTheSessionTheMarkerAndTheProjections) {
  auto recorded = record(bound_result(id, 1));
  ASSERT_TRUE(recorded && *recorded) << (recorded ? "" : recorded.error().message);
  const model::BatchSessionInfo& s = **recorded;
  EXPECT_EQ(s.total_count, 1u);
  ASSERT_EQ(s.run_items.size(), 1u);
  EXPECT_EQ(s.run_items[0], records::make_batch_run_item(bound_result(id, 1)));
  const model::BatchLedger on_disk = ledger_on_disk(id);
  // The session is stored inside the ledger, in the marker active_batch.json and in the folder's
  // own batch_session.json. After a record all three must agree with the one in memory.
  EXPECT_EQ(on_disk.session, s);
  EXPECT_EQ(on_disk.runs, std::vector{bound_result(id, 1)});
  EXPECT_EQ(session_file(root / "active_batch.json"), s);
  EXPECT_EQ(session_file(folder_of(id) / "batch_session.json"), s);
  EXPECT_EQ(read_file(folder_of(id) / "batch_runs.csv"), "\xEF\xBB\xBF" + build_batch_runs_csv(on_disk));
  // Compares addresses: the returned session is the workspace's own object.
  EXPECT_EQ(&s, &workspace.active_batch->session);
  EXPECT_EQ(last_batch_of(workspace), &s);
}

TEST_F(BatchBinding, TheSameResultRecordedAgainChangesNoRecordAndRewritesTheProjections) {
  ASSERT_TRUE(record(bound_result(id, 1)));
  const std::string ledger_before = read_file(folder_of(id) / "batch_ledger.json").value();
  // Removing a projection makes the rewrite visible. The ledger keeps its bytes, while this file
  // must exist again after the repeat.
  fs::remove(folder_of(id) / "batch_tool_results.csv");
  auto again = record(bound_result(id, 1));
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->total_count, 1u);
  EXPECT_EQ(read_file(folder_of(id) / "batch_ledger.json"), ledger_before);
  EXPECT_TRUE(exists(folder_of(id) / "batch_tool_results.csv"));
}

TEST_F(BatchBinding, AResultWithNumbersThatAreNotFiniteIsRecordedAsTheFileHoldsItSoARepeatIsEqual) {
  auto result = bound_result(id, 1);
  // NaN is not equal to itself, so a run kept with it could never match its own repeat and would
  // be refused as a conflict. Memory therefore holds what the file can hold, which is no value,
  // and the result compares equal when it comes again.
  result.auto_measurement_result->results[0].quality.residual_pixels = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(record(result));
  EXPECT_EQ(workspace.active_batch->runs[0].auto_measurement_result->results[0].quality.residual_pixels,
            std::nullopt);
  auto again = record(result);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ((*again)->total_count, 1u);
  // Memory and disk hold the same ledger, so a recovery from the file would find the same run.
  EXPECT_EQ(ledger_on_disk(id), *workspace.active_batch);
}

TEST_F(BatchBinding, TheRefusalsOfABoundResultLeaveEveryFileAsItWas) {
  ASSERT_TRUE(record(bound_result(id, 1)));
  struct Case {
    const char* name;
    model::WorkflowRunResult result;
    std::string code;
    std::string message;
  };
  // Builds a valid result and changes one thing in it, so each case has a single cause for its
  // refusal.
  auto edited = [&](int n, std::function<void(model::WorkflowRunResult&)> edit) {
    auto r = bound_result(id, n);
    edit(r);
    return r;
  };
  const std::string op1 = bound_result(id, 1).operation_id;
  // A different configuration shows the same revision 7 twice in its message, because the text
  // names only recipe and revision while the fingerprint decides. The last two cases are the two
  // kinds of conflict: another run under a known operation, and a known run with other content.
  const Case cases[] = {
      {"no Batch declared", edited(2, [](auto& r) { r.active_batch_id.reset(); }), "batch_workflow_binding_mismatch",
       "Workflow operation '" + bound_result(id, 2).operation_id + "' is not bound to active Batch '" + id + "'."},
      {"binding unknown", edited(2, [](auto& r) { r.batch_binding_known = false; }), "batch_workflow_binding_mismatch",
       "Workflow operation '" + bound_result(id, 2).operation_id + "' is not bound to active Batch '" + id + "'."},
      {"another Batch", edited(2, [](auto& r) { r.active_batch_id = "other"; }), "batch_workflow_binding_mismatch",
       "Workflow operation '" + bound_result(id, 2).operation_id + "' is not bound to active Batch '" + id + "'."},
      {"another revision", edited(2, [](auto& r) { r.recipe_revision = 8; }), "batch_recipe_mismatch",
       "Workflow Recipe recipe-42 revision 8 does not match active Batch Recipe recipe-42 revision 7."},
      {"another configuration", edited(2, [](auto& r) { r.configuration_fingerprint = std::string(64, 'a'); }),
       "batch_recipe_mismatch",
       "Workflow Recipe recipe-42 revision 7 does not match active Batch Recipe recipe-42 revision 7."},
      {"same operation, other run", edited(2, [&](auto& r) { r.operation_id = op1; }),
       "batch_duplicate_result_conflict",
       "Batch '" + id + "' already contains operation '" + op1 +
           "' with a different committed result. The authoritative ledger was left unchanged."},
      {"same run, other content", edited(1, [](auto& r) { r.overall_status = model::WorkflowRunStatus::Error; }),
       "batch_duplicate_result_conflict",
       "Batch '" + id + "' already contains operation '" + op1 +
           "' with a different committed result. The authoritative ledger was left unchanged."},
  };
  const auto before = platform::testing::list_names(folder_of(id));
  const std::string ledger_before = read_file(folder_of(id) / "batch_ledger.json").value();
  const model::BatchLedger memory_before = *workspace.active_batch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the log cleared for each case, an empty list of renames shows that this refusal put no
    // file in place, not even one with the same bytes.
    faults.clear_log();
    auto refused = record(c.result);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), CommandError::make_recoverable(c.code, c.message));
    // The ledger in memory is compared after every refusal, since a run left there would reach the
    // disk with the next commit.
    EXPECT_EQ(*workspace.active_batch, memory_before);
    EXPECT_TRUE(faults.paths_of(FsOperation::rename).empty());
  }
  EXPECT_EQ(read_file(folder_of(id) / "batch_ledger.json"), ledger_before);
  EXPECT_EQ(platform::testing::list_names(folder_of(id)), before);
}

TEST_F(BatchBinding, WithAnEmptyOperationIdOnlyTheRunIdNamesARun) {
  auto first = bound_result(id, 1);
  auto second = bound_result(id, 2);
  // Two empty operation ids must not count as the same operation. If they did, the second run
  // would be refused as a conflict with the first, and the count would stay at 1.
  first.operation_id.clear();
  second.operation_id.clear();
  ASSERT_TRUE(record(first));
  auto recorded = record(second);
  ASSERT_TRUE(recorded) << recorded.error().message;
  EXPECT_EQ((*recorded)->total_count, 2u);
}

TEST_F(BatchBinding, ALedgerAndASessionThatDisagreeAreRefusedAndLeftUnchanged) {
  ASSERT_TRUE(record(bound_result(id, 1)));
  // This copy restores the workspace between the two halves, so each half breaks only one side of
  // the pair.
  const model::BatchLedger consistent = *workspace.active_batch;

  workspace.active_batch->session.run_items.clear();  // the ledger holds the run, the session lacks it
  // The result sent is one the ledger already holds. Even such a repeat is refused while the two
  // sides disagree, and the session stays without the item: nothing is repaired on the way.
  auto missing_item = record(bound_result(id, 1));
  ASSERT_FALSE(missing_item);
  EXPECT_EQ(missing_item.error().message, "The Batch ledger result set and session projection disagree.");
  EXPECT_TRUE(workspace.active_batch->session.run_items.empty());

  *workspace.active_batch = consistent;
  workspace.active_batch->runs.clear();  // the session holds the item, the ledger lacks its run
  auto missing_run = record(bound_result(id, 1));
  ASSERT_FALSE(missing_run);
  EXPECT_EQ(missing_run.error().code, "batch_ledger_projection_inconsistent");
  EXPECT_EQ(missing_run.error().message,
            "The Batch session contains a Workflow run that is missing from its authoritative result set.");
}

TEST_F(BatchBinding, ASessionWithoutRecipeBindingRefusesNewRunsButStillKnowsItsOwn) {
  ASSERT_TRUE(record(bound_result(id, 1)));
  // An empty fingerprint stands for a session saved without a Recipe binding.
  workspace.active_batch->session.configuration_fingerprint.clear();
  // A result already in the ledger is found before the missing binding matters, so a repeat still
  // succeeds. Only a new run needs the binding.
  auto repeated = record(bound_result(id, 1));
  ASSERT_TRUE(repeated) << repeated.error().message;
  auto refused = record(bound_result(id, 2));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "batch_recipe_binding_missing");
  EXPECT_EQ(refused.error().message,
            "This recovered batch predates Recipe binding. End it and start a new batch before recording another run.");
}

TEST_F(BatchBinding, AFailedLedgerCommitUndoesTheAppendAndBlocksOnlyWhenItsOutcomeIsOpen) {
  ASSERT_TRUE(record(bound_result(id, 1)));
  const model::BatchLedger before = *workspace.active_batch;
  // The failure comes while a new file is being created, so the old ledger is certainly still in
  // place. The append is undone and the workspace stays open for further results.
  faults.fail_at(FsOperation::create_exclusive, 1, ENOSPC, "batch_ledger.json");
  auto failed = record(bound_result(id, 2));
  ASSERT_FALSE(failed);
  EXPECT_EQ(*workspace.active_batch, before);
  EXPECT_FALSE(workspace.unresolved_error);

  // After this failed rename it is not settled which ledger the disk holds. The run is taken out
  // of memory as before, but the error is also kept in the workspace.
  faults.fail_at(FsOperation::rename, 1, EIO, "batch_ledger.json.canonical");
  auto open = record(bound_result(id, 2));
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error().code, "batch_ledger_commit_recovery_pending");
  EXPECT_EQ(*workspace.active_batch, before);
  EXPECT_EQ(workspace.unresolved_error, open.error());
  // A further result gets the stored error as its answer, although the planned failure has already
  // been used up.
  EXPECT_EQ(record(bound_result(id, 3)).error(), open.error());
}

TEST_F(BatchBinding, FailedMarkerAndProjectionWritesAfterTheLedgerStillCountAsRecorded) {
  // Both faults hit files that are written after the ledger. The ledger is what decides, so the
  // record succeeds with one run on disk while the marker still counts none.
  faults.fail_at(FsOperation::create_exclusive, 1, EIO, "active_batch.json");
  faults.fail_at(FsOperation::create_exclusive, 1, EIO, "batch_session.json");
  auto recorded = record(bound_result(id, 1));
  ASSERT_TRUE(recorded) << recorded.error().message;
  EXPECT_EQ(ledger_on_disk(id).runs.size(), 1u);
  EXPECT_EQ(session_file(root / "active_batch.json").total_count, 0u);  // stale until the next write or start-up
}

TEST(BatchBindingOutsideABatch, OnlyAResultDeclaringNoBatchIsAcceptedAndNothingIsWritten) {
  // This test builds its own workspace, because the fixture would start a Batch and here there
  // must be none.
  platform::testing::TempDir temp;
  platform::PosixFileSystem posix;
  platform::FaultInjectingFileSystem faults(posix);
  platform::SequenceUuidSource uuids;
  BatchWorkspace workspace = recover_batch_initialization({faults, uuids}, temp.path());
  // Drops the calls made by the recovery, so that the last check sees only those of the records.
  faults.clear_log();
  auto unbound = bound_result(std::nullopt, 1);
  // Success with a null session: the result is accepted, but there is no Batch to put it in.
  EXPECT_EQ(record_workflow_result_in_batch(workspace, unbound).value(), nullptr);
  auto declared = bound_result("B1", 1);
  auto unknown = bound_result(std::nullopt, 1);
  // A result without a Batch id is refused all the same when its binding is not known, because it
  // cannot be said to belong to none.
  unknown.batch_binding_known = false;
  for (const auto& r : {declared, unknown}) {
    auto refused = record_workflow_result_in_batch(workspace, r);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Workflow operation '" + r.operation_id +
                                           "' declares a Batch binding, but no compatible Active Batch exists.");
  }
  EXPECT_TRUE(faults.log().empty());
}

TEST_F(BatchBinding, ARunIsBoundBeforeItStartsOnlyForTheBatchsRecipeRevisionAndConfiguration) {
  // The answer is the id of the Batch that the coming run will be bound to.
  EXPECT_EQ(check_batch_recipe_binding(workspace, batch_recipe(), recipe_fingerprint()).value(), id);
  model::RecipeDocument revised = batch_recipe();
  // The Batch was started with revision 7, so raising the number is enough for a mismatch, even
  // though the fingerprint passed is the same.
  revised.revision = 8;
  EXPECT_EQ(check_batch_recipe_binding(workspace, revised, recipe_fingerprint()).error().message,
            "Workflow Recipe recipe-42 revision 8 does not match active Batch Recipe recipe-42 revision 7. No physical "
            "run was started.");
  EXPECT_EQ(check_batch_recipe_binding(workspace, batch_recipe(), std::string(64, 'b')).error().message,
            "Workflow Recipe recipe-42 revision 7 does not match active Batch Recipe recipe-42 revision 7. No physical "
            "run was started.");
  ASSERT_TRUE(end_active_batch(workspace, kStartedAtMs + 1));
  // The same revised recipe was refused above. With the Batch ended there is nothing to compare it
  // with, and the empty answer means that the run belongs to no Batch.
  EXPECT_EQ(check_batch_recipe_binding(workspace, revised, recipe_fingerprint()).value(), std::nullopt);
}

TEST_F(BatchBinding, ALegacyOrBlockedWorkspaceAnswersEveryWorkflowQuestionWithItsRefusal) {
  // The workspace is built directly, without a recovery, and holds nothing but the legacy session.
  // The three questions below get two different messages: one about ending it before a run, the
  // other about a result it cannot take.
  BatchWorkspace legacy(ports(), root);
  legacy.recovered_legacy_session = session_of("Old");
  EXPECT_EQ(active_batch_id_for_workflow(legacy).error().message,
            "Recovered legacy Batch 'Old' is End-only. End it before running another Workflow.");
  EXPECT_EQ(check_batch_recipe_binding(legacy, batch_recipe(), recipe_fingerprint()).error().code,
            "batch_legacy_end_required");
  EXPECT_EQ(record_workflow_result_in_batch(legacy, bound_result("Old", 1)).error().message,
            "Recovered legacy Batch 'Old' cannot accept new Workflow runs. End it and start a new Batch.");

  const CommandError stored = CommandError::make_recoverable("batch_ledger_commit_uncertain", "stored");
  workspace.unresolved_error = stored;
  // With a pending completion set as well, two reasons for a refusal compete. The tests expect the
  // stored error from each of the questions.
  workspace.pending_completion = workspace.active_batch;
  EXPECT_EQ(check_batch_workspace_ready(workspace).error(), stored);  // the stored error comes first
  EXPECT_EQ(active_batch_id_for_workflow(workspace).error(), stored);
  EXPECT_EQ(load_batch_workspace(workspace).error(), stored);
  EXPECT_EQ(record_workflow_result_in_batch(workspace, bound_result(id, 1)).error(), stored);
}


// ---- The files of a binding, made from the texts kept of earlier runs ------------------------

namespace kept_texts {

// What the record writers give for the whole ledger: the bytes every binding must leave.
void expect_files_written_whole(BatchFixture& t, const model::BatchLedger& ledger, bool with_marker) {
  // Compares the files with texts made afresh from the ledger passed in. A binding may reuse texts
  // kept from earlier runs, but its files must not differ from these by a single byte.
  const fs::path folder = t.folder_of(ledger.session.batch_id);
  EXPECT_EQ(read_file(folder / "batch_ledger.json"), records::batch_file_text(ledger, "batch_ledger").value());
  EXPECT_EQ(read_file(folder / "batch_session.json"),
            records::batch_file_text(ledger.session, "batch_session").value());
  // The marker belongs to an active Batch, so the caller leaves it out once the Batch has ended.
  if (with_marker) {
    EXPECT_EQ(read_file(t.root / "active_batch.json"), records::batch_file_text(ledger.session, "active_batch").value());
  }
  EXPECT_EQ(read_file(folder / "batch_runs.csv"), "\xEF\xBB\xBF" + build_batch_runs_csv(ledger));
  EXPECT_EQ(read_file(folder / "batch_tool_results.csv"), "\xEF\xBB\xBF" + build_batch_tool_results_csv(ledger).value());
}

// Runs whose texts differ in shape: nested lists empty or not, texts that need escaping or
// CSV quoting, optional members absent.
model::WorkflowRunResult varied_result(const std::string& batch_id, int n) {
  model::WorkflowRunResult r = bound_result(batch_id, n);
  // The remainder picks the shape: 4 and 8 lack both results, 1, 5 and 9 have no tool results, 2
  // and 6 have a tool without values, and 3 and 7 stay as built. The same n gives the same result
  // again, which the repeat of run 3 relies on.
  switch (n % 4) {
    case 0:
      r.inspection_result.reset();
      r.auto_measurement_result.reset();
      // The line feed, the quotes and the comma need escaping in JSON and quoting in CSV, so one
      // text tests both.
      r.error_message = "Line 1\nLine \"2\", with a comma";
      break;
    case 1:
      r.auto_measurement_result->results.clear();
      r.recipe_name = "Name, \"quoted\"\t\u00e9\u4e2d";
      break;
    case 2:
      r.auto_measurement_result->results[0].values.clear();
      break;
    default:
      break;
  }
  return r;
}

}  // namespace kept_texts

TEST_F(BatchBinding, EveryBindingWritesTheBytesOfTheWholeLedgerAndItsProjectionsWrittenAfresh) {
  using kept_texts::expect_files_written_whole;
  using kept_texts::varied_result;
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(record(varied_result(id, n)));
    // Checked after every run and not only at the end, so that the first binding to go wrong is
    // the one named by the trace.
    expect_files_written_whole(*this, *workspace.active_batch, true);
  }
  // An append undone by a failed ledger commit leaves no text behind.
  faults.fail_at(FsOperation::create_exclusive, 1, ENOSPC, "batch_ledger.json");
  // Run 7 fails at the ledger and is undone. If its kept text stayed behind, the files written for
  // run 8 would contain it, or the texts would no longer line up with the runs.
  ASSERT_FALSE(record(varied_result(id, 7)));
  ASSERT_TRUE(record(varied_result(id, 8)));
  expect_files_written_whole(*this, *workspace.active_batch, true);
  // A repeated result rewrites the projections from the same texts.
  fs::remove(folder_of(id) / "batch_runs.csv");
  // Run 3 was recorded in the loop, so this is a repeat: the removed CSV file must come back with
  // the same bytes, and no run is added.
  ASSERT_TRUE(record(varied_result(id, 3)));
  expect_files_written_whole(*this, *workspace.active_batch, true);

  // After a restart the texts of the recovered runs are made at the first binding.
  {
    // The first workspace lives on until the test ends, so its lock has to be given up by hand
    // before the folder is recovered a second time.
    workspace.folder_lock = BatchesFolderLock{};  // as the process that held it ended
    BatchWorkspace restarted = recover();
    ASSERT_TRUE(restarted.active_batch);
    // The recovered workspace has read its runs from disk and not recorded them itself. This first
    // binding must therefore produce the texts of the seven older runs along with its own.
    ASSERT_TRUE(record_workflow_result_in_batch(restarted, varied_result(id, 9)));
    expect_files_written_whole(*this, *restarted.active_batch, true);
    // The end writes the completed ledger from them too.
    auto ended = end_active_batch(restarted, kStartedAtMs + 99);
    ASSERT_TRUE(ended && *ended);
    // After the end the ledger is taken from the disk, as the Batch is no longer the active one.
    expect_files_written_whole(*this, ledger_on_disk(id), false);
    // Runs 1 to 6, then 8 and 9 make eight. The failed run 7 and the repeated run 3 add nothing.
    EXPECT_EQ(ledger_on_disk(id).runs.size(), 8u);
  }
}

}  // namespace
}  // namespace kestrum::application::testing
