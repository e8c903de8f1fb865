// Acknowledgement and reconciliation: which operation each acts on, what each phase allows,
// and that a refusal changes no file. A reconciled operation keeps its intent, so its
// identifier keeps refusing new runs.
#include <gtest/gtest.h>

#include <functional>

#include "application/workflow_operations/acknowledgement.hpp"
#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_history.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/durable_directory.hpp"
#include "records/workflow.hpp"
#include "workflow_runs_fixture.hpp"

namespace kestrum::application::testing {
namespace {

using Phase = model::WorkflowOperationPhase;

// The helpers split by how much state they leave behind: store() writes the intent alone, commit()
// also leaves the result folder and the history. A test picks one to decide whether the code under
// test can find a result beside the intent.
class Acknowledgement : public WorkflowRunsFixture {
 public:
  // Writes the intent in any phase directly, replacing one already stored under the same id, so a
  // test can also move a run backwards. It returns void because ASSERT_TRUE needs that, and a
  // fatal failure leaves store() but not the calling test.
  void store(const model::WorkflowRunResult& result, Phase phase) {
    ASSERT_TRUE(write_workflow_operation_intent(runs, intent_of(result, phase)).has_value());
  }
  // The Batch binding is taken from the result itself, so result, journal and commit agree by
  // construction. For a result bound to a Batch, the caller sets batch.active to that Batch first.
  void commit(const model::WorkflowRunResult& result) {
    store(result, Phase::CommitPending);
    ASSERT_TRUE(write_workflow_commit_journal(runs, result, result.output_folder, result.active_batch_id).has_value());
    ASSERT_TRUE(commit_workflow_result(runs, result, result.output_folder, result.active_batch_id, batch,
                                       no_result_manifest())
                    .has_value());
  }
  // Resolves first, then acknowledges the id that came back, which may differ from the one asked
  // for. A refusal while resolving returns before any intent is touched.
  std::expected<void, CommandError> acknowledge(std::string_view id, std::string_view recipe_id = "recipe-42") {
    auto resolved = resolve_acknowledged_operation_id(runs, id, recipe_id);
    if (!resolved) return std::unexpected(resolved.error());
    return acknowledge_workflow_operation_intent(runs, *resolved);
  }
  // The fingerprint comes from the whole document while the recipe id is passed separately, so a
  // test can change the configuration and keep the identity. The answer pairs the id that was
  // reconciled with the time stored for it.
  std::expected<std::pair<std::string, std::uint64_t>, CommandError> reconcile(
      std::string_view id, std::uint64_t now, const model::RecipeDocument& document) {
    return reconcile_workflow_operation_intent(runs, id, document.recipe_id, fingerprint_of(document), now);
  }
  // value() throws when the intent cannot be read, so a damaged file fails the test instead of
  // passing for an absent one.
  bool has_intent(std::string_view id) { return read_workflow_operation_intent(runs, id).value().has_value(); }
};

TEST_F(Acknowledgement, OfACommittedRunReleasesItsIdOnceAndTouchesNothingElse) {
  commit(result_of(kId));
  // Taking the state before the call and striking out one file makes the comparison catch any
  // other file that was added, changed or removed.
  auto expected = snapshot();
  expected.erase("workflow_operations/" + std::string(kId) + "/operation.json");
  ASSERT_TRUE(acknowledge(kId).has_value());
  EXPECT_FALSE(has_intent(kId));
  EXPECT_EQ(snapshot(), expected);            // result, history and Batch stay
  EXPECT_TRUE(acknowledge(kId).has_value());  // the second finds nothing to do
  EXPECT_EQ(snapshot(), expected);
}

TEST_F(Acknowledgement, ByPhase) {
  struct Case {
    Phase phase;
    std::string code;
    bool intent_stays;
  };
  // store() leaves no result folder, so the row CommittedAwaitingCallerAck is a run whose intent
  // claims a commit that nothing on disk backs up. It is refused rather than released.
  const Case cases[] = {
      {Phase::Reserved, "workflow_operation_not_started", true},
      {Phase::Started, "workflow_operation_outcome_ambiguous", true},
      {Phase::CommitPending, "workflow_operation_outcome_ambiguous", true},
      {Phase::CommittedAwaitingCallerAck, "workflow_operation_committed_result_missing", true},
      {Phase::Reconciled, "(success)", true},  // the tombstone of a run that never commits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.phase));
    store(result_of(kId), c.phase);
    // Taken after store(), which rewrites the same intent for each row, so a difference can come
    // from the acknowledgement alone.
    const auto before = snapshot();
    EXPECT_EQ(code_of(acknowledge(kId)), c.code);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(has_intent(kId), c.intent_stays);
  }
  // The loop ended on Reconciled, which answers success, so the intent is put back to Reserved to
  // obtain the refusal whose wording is checked.
  store(result_of(kId), Phase::Reserved);
  EXPECT_EQ(message_of(acknowledge(kId)),
            "Workflow operation '" + std::string(kId) + "' has not started and cannot be acknowledged.");
}

TEST_F(Acknowledgement, FallsBackToTheOneCommittedRunOfTheRecipe) {
  commit(result_of(kOtherId));
  // kId has no intent of its own here, and recipe-42 has one committed run, so the request
  // resolves to kOtherId. For recipe-7 there is no candidate and the id comes back as it was
  // asked.
  EXPECT_EQ(resolve_acknowledged_operation_id(runs, kId, "recipe-42").value(), kOtherId);
  EXPECT_EQ(resolve_acknowledged_operation_id(runs, kId, "recipe-7").value(), kId);
  // With a second committed run of the same recipe the fallback has two candidates and refuses
  // instead of choosing one, even though their start times differ by a millisecond.
  commit(result_of(kThirdId, std::nullopt, kStartedAtMs + 1));
  EXPECT_EQ(message_of(acknowledge(kId)),
            "Multiple committed Workflow operations match this Recipe. Their acknowledgement state was preserved.");

  // An id that does have an intent is held to the recipe of the request. It does not fall back to
  // another run.
  EXPECT_EQ(message_of(acknowledge(kOtherId, "recipe-7")),
            "Workflow operation '" + std::string(kOtherId) +
                "' belongs to a different Recipe identity. Its acknowledgement state was preserved.");
  // Naming kOtherId directly works while two candidates exist. Once it is released kThirdId is the
  // sole candidate, so the next request for kId succeeds and removes the intent of kThirdId.
  ASSERT_TRUE(acknowledge(kOtherId).has_value());
  ASSERT_TRUE(acknowledge(kId).has_value());  // now the one left
  EXPECT_FALSE(has_intent(kThirdId));
}

TEST_F(Acknowledgement, RefusesAResultThatDoesNotMatchTheIntent) {
  auto result = result_of(kId);
  commit(result);
  auto changed = result;
  // The intent keeps the revision it was committed with while the file now says 99. The text is
  // still well-formed, so the refusal comes from comparing the two and not from a failed read.
  changed.recipe_revision = 99;
  write_text(fs::path(result.output_folder) / "workflow_run_result.json",
             *records::workflow_file_text(changed, "workflow_result"));
  const auto before = snapshot();
  EXPECT_EQ(message_of(acknowledge(kId)), "Committed Workflow operation '" + std::string(kId) +
                                              "' does not match its acknowledgement state. The state was preserved.");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Acknowledgement, ReconcilingAStartedRunKeepsItsTimeAndItsIdRefusesNewRuns) {
  store(result_of(kId), Phase::Started);
  auto first = reconcile(kId, 500, recipe());
  ASSERT_TRUE(first.has_value()) << first.error().message;
  EXPECT_EQ(*first, std::pair(std::string(kId), std::uint64_t{500}));
  // A repeated reconciliation answers with the stored 500 and ignores the new 900, so sending the
  // request again does not move the recorded time.
  EXPECT_EQ(reconcile(kId, 900, recipe()).value().second, 500u);

  // Acknowledging a reconciled run succeeds but leaves its intent in place, twice over. If either
  // call removed it, the admission below would have nothing to refuse the id with.
  ASSERT_TRUE(acknowledge(kId).has_value());
  ASSERT_TRUE(acknowledge(kId).has_value());
  EXPECT_EQ(code_of(admit_workflow_run_request(runs, kId, recipe(), fingerprint_of(recipe()), std::nullopt, 1000,
                                               folder_of(kId, 1000))),
            "workflow_operation_already_reconciled");
}

TEST_F(Acknowledgement, ReconciliationPicksItsCandidate) {
  auto changed = recipe();
  // The recipe id stays the same and the description differs, so the fingerprint no longer matches
  // the one in the stored intent.
  changed.draft.description = "changed since the run";
  store(result_of(kOtherId), Phase::CommitPending);
  // Named: the configuration must match; unnamed: the recipe's one unresolved run, whatever its configuration.
  EXPECT_EQ(message_of(reconcile(kOtherId, 1, changed)),
            "Workflow operation '" + std::string(kOtherId) +
                "' belongs to a different Recipe identity or configuration.");
  // kId has no intent, so the recipe's one unresolved run is taken despite the changed
  // configuration. The returned id is how a caller learns which run was marked. From here on
  // kOtherId is reconciled and no longer a candidate.
  EXPECT_EQ(reconcile(kId, 1, changed).value().first, kOtherId);

  EXPECT_EQ(message_of(reconcile(kId, 1, recipe("recipe-7"))),
            "No unresolved Workflow operation matches the current configuration.");
  store(result_of(kId), Phase::Started);
  store(result_of(kThirdId), Phase::Started);
  const auto before = snapshot();
  // The id asked for has no intent, and kId and kThirdId are both started runs of this recipe, so
  // the fallback is ambiguous and must leave both as they were.
  EXPECT_EQ(message_of(reconcile("22222222-0000-4000-8000-000000000000", 1, recipe())),
            "Multiple unresolved Workflow operations match the current configuration. No state was changed.");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Acknowledgement, ReconciliationRefusesRunsThatDidNotStartOrWereCommitted) {
  store(result_of(kId), Phase::Reserved);
  store(result_of(kOtherId), Phase::Started);
  // A named reserved run falls back to the recipe's one unresolved run.
  EXPECT_EQ(reconcile(kId, 1, recipe()).value().first, kOtherId);

  commit(result_of(kThirdId));
  EXPECT_EQ(message_of(reconcile(kThirdId, 1, recipe())),
            "Workflow operation '" + std::string(kThirdId) +
                "' already has a committed result and cannot be marked as an unknown outcome.");
  // A started run whose folder already holds its result was committed, whatever the intent says.
  store(result_of(kThirdId), Phase::Started);
  EXPECT_EQ(code_of(reconcile(kThirdId, 1, recipe())), "workflow_operation_already_committed");
}

TEST_F(Acknowledgement, ACommittedUnacknowledgedRunIsHandedBackInItsBatchOnly) {
  const std::string batch_id = "1760000000000_Line_A_3fa2c1";
  // Set before the commit, because the result is bound to this Batch and the commit is checked
  // against the active one.
  batch.active = batch_id;
  commit(result_of(kId, batch_id));
  auto found = find_committed_unacknowledged_run(runs, "recipe-42", batch_id, batch);
  ASSERT_TRUE(found.has_value()) << found.error().message;
  EXPECT_EQ(found->value().operation_id, kId);
  EXPECT_EQ(batch.recorded.size(), 1u);  // recognized, not counted twice
  EXPECT_EQ(find_committed_unacknowledged_run(runs, "recipe-7", batch_id, batch).value(), std::nullopt);
  // The run is bound to a Batch and the request names none, so the answer is an error rather than
  // an empty result. An empty answer would let a new run start while this one is still
  // unacknowledged.
  EXPECT_EQ(message_of(find_committed_unacknowledged_run(runs, "recipe-42", std::nullopt, batch)),
            "Workflow operation '" + std::string(kId) + "' is committed for Batch '" + batch_id +
                "' and must be acknowledged before changing to Batch 'none'. No new physical run was started.");

  // With the folder and the history entry both gone, the intent is the last trace of the run. That
  // has to be an error, because an empty answer would read as nothing to acknowledge.
  fs::remove_all(fs::path(result_of(kId, batch_id).output_folder));
  fs::remove(root / "workflow_run_history.json");
  EXPECT_EQ(code_of(find_committed_unacknowledged_run(runs, "recipe-42", batch_id, batch)),
            "workflow_operation_committed_result_missing");
}

// Acknowledgement and reconciliation cut at every file-system call (failed, stopped, or
// stopped by a power cut over the crash-model disk), then sent again as the front end does:
// each ends as an uninterrupted one would.
TEST_F(Acknowledgement, EveryInterruptedAcknowledgementOrReconciliationEndsWhenSentAgain) {
  const fs::path at = "/pictures/WorkflowRuns";
  // Folder and JSON path are rebuilt under the crash-model root, with the folder named by start
  // time and id. Both must move together, since the result records its own location.
  auto relocated = [&](std::string_view id) {
    auto r = result_of(id);
    r.output_folder = (at / (std::to_string(kStartedAtMs) + "_" + std::string(id))).string();
    r.result_json_path = r.output_folder + "/workflow_run_result.json";
    return r;
  };
  // prepare runs on an undisturbed disk, send runs first under a fault and then again, and check
  // runs twice in each interrupted round, so it must not change what it looks at.
  struct Step {
    const char* name;
    std::function<void(const WorkflowRuns&)> prepare;
    std::function<bool(const WorkflowRuns&)> send;  // true when it answered success
    std::function<void(const WorkflowRuns&)> check;
  };
  const Step steps[] = {
      {"acknowledgement",
       [&](const WorkflowRuns& on) {
         const auto r = relocated(kId);
         ASSERT_TRUE(write_workflow_operation_intent(on, intent_of(r, Phase::CommitPending)));
         ASSERT_TRUE(write_workflow_commit_journal(on, r, r.output_folder, std::nullopt));
         ASSERT_TRUE(commit_workflow_result(on, r, r.output_folder, std::nullopt, batch, no_result_manifest()));
       },
       [&](const WorkflowRuns& on) {
         auto id = resolve_acknowledged_operation_id(on, kId, "recipe-42");
         return id && acknowledge_workflow_operation_intent(on, *id).has_value();
       },
       [&](const WorkflowRuns& on) {
         EXPECT_FALSE(read_workflow_operation_intent(on, kId).value().has_value());
         // The result must still be found by its operation id after the intent is gone:
         // acknowledging releases the id and keeps the output.
         EXPECT_EQ(find_workflow_output_for_operation(on, kId).value(), relocated(kId));
       }},
      {"reconciliation",
       [&](const WorkflowRuns& on) {
         ASSERT_TRUE(write_workflow_operation_intent(on, intent_of(relocated(kId), Phase::Started)));
       },
       [&](const WorkflowRuns& on) {
         return reconcile_workflow_operation_intent(on, kId, "recipe-42", fingerprint_of(recipe()), 77).has_value();
       },
       [&](const WorkflowRuns& on) {
         auto intent = read_workflow_operation_intent(on, kId).value();
         ASSERT_TRUE(intent.has_value());
         EXPECT_EQ(intent->phase, Phase::Reconciled);
         EXPECT_EQ(intent->reconciled_at_ms, 77u);
       }},
  };
  enum class Cut { failed_call, process_stopped, power_cut };
  for (const Step& step : steps) {
    for (Cut cut : {Cut::failed_call, Cut::process_stopped, Cut::power_cut}) {
      int interrupted = 0;
      // The loop has no fixed end because the number of calls is not known here. If a send makes
      // 12 calls, rounds 1 to 12 are interrupted, and round 13 finds no injected fault and leaves
      // the loop.
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(step.name) + ", cut " + std::to_string(static_cast<int>(cut)) + " at call " +
                     std::to_string(n));
        platform::CrashModelFileSystem disk;
        ASSERT_TRUE(platform::create_directory_durably(disk, at, "workflow_root").has_value());
        // Prepared through the bare disk, so these calls are not counted and n refers to calls
        // made by send alone.
        step.prepare(WorkflowRuns{at, platform::DurablePorts{disk, uuids}, clock});
        platform::FaultInjectingFileSystem interrupting{disk};
        // No operation and an empty path let the rule match whichever call comes nth. fail makes
        // that one call return an error, while stop stands for the process ending there.
        interrupting.add_fault(platform::FaultRule{
            std::nullopt, "", n, cut == Cut::failed_call ? platform::FaultAction::fail : platform::FaultAction::stop});
        RunFolderIndex living;  // the process's run folder index, kept past a failed call
        const bool answered = step.send(WorkflowRuns{at, platform::DurablePorts{interrupting, uuids}, clock, &living});
        if (std::ranges::none_of(interrupting.log(), [](const auto& call) { return call.injected; })) {
          EXPECT_TRUE(answered);
          break;
        }
        ++interrupted;
        if (cut == Cut::power_cut) disk.power_cut();
        RunFolderIndex fresh;
        // After a failed call the same process goes on, with its port and its possibly outdated
        // folder index. After a stop or a power cut a new process starts, with the bare disk and
        // an empty index.
        const WorkflowRuns restarted =
            cut == Cut::failed_call ? WorkflowRuns{at, platform::DurablePorts{interrupting, uuids}, clock, &living}
                                    : WorkflowRuns{at, platform::DurablePorts{disk, uuids}, clock, &fresh};
        ASSERT_TRUE(step.send(restarted));  // the front end sends it again
        step.check(restarted);
        // A second power cut right after the successful answer shows that what was reported as
        // done is also durable.
        disk.power_cut();
        step.check(restarted);
      }
      // Guards against a sweep that passes without testing anything, for example if the calls no
      // longer went through the interrupting port.
      EXPECT_GT(interrupted, 3) << step.name;
    }
  }
}

}  // namespace
}  // namespace kestrum::application::testing
