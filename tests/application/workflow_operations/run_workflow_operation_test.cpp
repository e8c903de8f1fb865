// The run as a use case, over a host double: the stages in their order with the physical run
// inside the execution stage, a repeat answered from the saved result without any stage, a
// stage that does not come to an end, or a frame source that changes during one, leaving the
// operation in the phase its recovery starts from, with nothing committed, and a run of the
// active Batch on another frame source than its last run refused before anything is written.
#include <gtest/gtest.h>

#include "application/batches/batch_workspace.hpp"
#include "application/archive/read_result_manifest.hpp"
#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/run_folder_result_manifest.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/durable_directory.hpp"
#include "application/references/file_reference_store.hpp"
#include "application/workflow/recipes.hpp"
#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_workflow_operation.hpp"
#include "application/workflow_operations/runnable_recipe.hpp"
#include "application/workflow_operations/workflow_runs_fixture.hpp"

namespace kestrum::application::testing {
namespace {

using Phase = model::WorkflowOperationPhase;

// Answers every question at once and keeps the order of what the run asked. A stage named in
// `failing` does not come to an end; the frame source changes while the stage named in
// `source_changes_in` runs.
class ScriptedRunHost final : public WorkflowRunHost {
 public:
  std::expected<void, CommandError> finish_pending_commit() override {
    events.push_back("guard");
    return {};
  }
  std::optional<model::Size> latest_frame_size() override { return kFrame; }
  std::string current_frame_source() override { return source; }
  std::expected<model::FrameEvidence, CommandError> capture_frame_evidence() override {
    events.push_back("capture");
    model::FrameEvidence evidence;
    evidence.camera_name = captured_source.value_or(source);
    evidence.width = kFrame.width;
    evidence.height = kFrame.height;
    evidence.source_generation = generation;
    evidence.rgb.assign(std::size_t{kFrame.width} * kFrame.height * 3, 128);
    return evidence;
  }
  std::expected<void, CommandError> check_frame_source_unchanged(std::uint64_t taken) override {
    if (taken != generation) return std::unexpected(CommandError::make_recoverable("frame_source_changed", "changed"));
    return {};
  }
  std::expected<void, CommandError> run_stage(std::string_view stage, std::function<void()> work) override {
    events.emplace_back(stage);
    if (failing == stage) return std::unexpected(CommandError::make_unrecoverable("stage_failed", std::string(stage)));
    work();
    if (source_changes_in == stage) ++generation;
    return {};
  }
  void hold_stage(std::string_view, std::uint64_t) override {}
  void physical_run_starting(const std::string& operation_id) override { events.push_back("physical " + operation_id); }

  std::vector<std::string> events;
  std::string source = "Test camera";
  // The frame's source where it is not the current one (a source that changed unseen).
  std::optional<std::string> captured_source;
  std::string failing;
  std::string source_changes_in;
  std::uint64_t generation = 1;
};

class RunWorkflowOperation : public WorkflowRunsFixture {
 protected:
  std::expected<model::WorkflowRunResult, CommandError> run(ScriptedRunHost& host, bool recover_only = false) {
    const model::WorkflowRunRequest request{std::string(kId), runnable_recipe(true), recover_only};
    return run_workflow_operation(request, {runs, workflow_lock, batches, batch, references}, host);
  }
  std::optional<Phase> phase() {
    auto intent = read_workflow_operation_intent(runs, kId);
    if (!intent || !*intent) return std::nullopt;
    return (*intent)->phase;
  }

  std::mutex workflow_lock;
  LockedBatchWorkspace batches{BatchWorkspace(platform::DurablePorts{faults, uuids}, temp.path() / "Batches")};
  FileReferenceStore references{temp.path() / "references", platform::DurablePorts{faults, uuids}, clock};
};

TEST_F(RunWorkflowOperation, TheStagesRunInOrderAndARepeatIsAnsweredWithoutAny) {
  ScriptedRunHost host;
  auto first = run(host);
  ASSERT_TRUE(first) << first.error().code << ": " << first.error().message;
  EXPECT_EQ(first->run_id, kId);
  EXPECT_EQ(host.events, (std::vector<std::string>{"guard", "capture", "reference", "execution",
                                                   "physical " + std::string(kId), "report", "result"}));
  EXPECT_EQ(phase(), Phase::CommittedAwaitingCallerAck);

  for (bool recover_only : {false, true}) {
    ScriptedRunHost again;
    EXPECT_EQ(run(again, recover_only), first);
    EXPECT_EQ(again.events, std::vector<std::string>{"guard"});
  }
}

TEST_F(RunWorkflowOperation, AStageThatStopsOrAFrameChangeLeavesThePhaseItsRecoveryStartsFrom) {
  const struct {
    std::string failing;
    std::string source_changes_in;
    std::string code;
    Phase left;
  } cases[] = {
      {"reference", "", "stage_failed", Phase::Reserved},
      {"execution", "", "stage_failed", Phase::Started},
      {"report", "", "stage_failed", Phase::CommitPending},
      {"result", "", "stage_failed", Phase::CommitPending},
      {"", "reference", "frame_source_changed", Phase::Reserved},
      {"", "execution", "frame_source_changed", Phase::Started},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing + c.source_changes_in);
    ScriptedRunHost host;
    host.failing = c.failing;
    host.source_changes_in = c.source_changes_in;
    EXPECT_EQ(code_of(run(host)), c.code);
    EXPECT_EQ(phase(), c.left);
    EXPECT_TRUE(fs::exists(runs.journal_path()) == (c.left == Phase::CommitPending));
    // Clear the way for the next case.
    fs::remove_all(root);
    fs::create_directories(root);
  }
}

// The active Batch, in memory, bound to the runnable recipe, with runs on `sources` in order.
model::BatchLedger batch_on(const std::vector<std::string>& sources) {
  model::BatchLedger ledger;
  ledger.session.batch_id = "batch-1";
  const auto recipe = runnable_recipe(true);
  ledger.session.recipe_id = recipe.recipe_id;
  ledger.session.recipe_revision = recipe.revision;
  ledger.session.configuration_fingerprint = *records::fingerprint_recipe(recipe.draft);
  for (const std::string& source : sources) {
    model::WorkflowRunResult run;
    run.run_id = "run-" + std::to_string(ledger.runs.size());
    run.frame_source = source;
    ledger.runs.push_back(run);
  }
  return ledger;
}

TEST_F(RunWorkflowOperation, ABatchRunsOnTheFrameSourceOfItsLastRunOnly) {
  const std::string refusal = "This Batch runs on 'Camera B'. Connect it again before the next run, or end the Batch.";
  const struct {
    const char* name;
    std::optional<std::vector<std::string>> batch;  // none: no active Batch
    std::string source;
    std::optional<std::string> captured;  // the frame's own source, when it differs
    std::string refused;                  // empty: the run commits
    std::optional<Phase> left;
  } cases[] = {
      {"no Batch", std::nullopt, "Synthetic camera", std::nullopt, "", Phase::CommittedAwaitingCallerAck},
      {"a Batch without runs", std::vector<std::string>{}, "Synthetic camera", std::nullopt, "",
       Phase::CommittedAwaitingCallerAck},
      {"the last run's source", std::vector<std::string>{"Camera A", "Camera B"}, "Camera B", std::nullopt, "",
       Phase::CommittedAwaitingCallerAck},
      {"another source", std::vector<std::string>{"Camera A", "Camera B"}, "Camera A", std::nullopt, refusal,
       std::nullopt},
      {"the synthetic scene", std::vector<std::string>{"Camera B"}, "Synthetic camera", std::nullopt, refusal,
       std::nullopt},
      {"the same name but for its case", std::vector<std::string>{"Camera B"}, "camera b", std::nullopt, refusal,
       std::nullopt},
      // A frame of another source than the one asked about: stopped at the physical boundary.
      {"a frame of another source", std::vector<std::string>{"Camera B"}, "Camera B", "Synthetic camera", refusal,
       Phase::Reserved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    batches.workspace.active_batch.reset();
    batch.active.reset();
    batch.recorded.clear();
    if (c.batch) {
      batches.workspace.active_batch = batch_on(*c.batch);
      batch.active = "batch-1";
    }
    const auto ledger_before = batches.workspace.active_batch;
    ScriptedRunHost host;
    host.source = c.source;
    host.captured_source = c.captured;
    auto ran = run(host);
    EXPECT_EQ(phase(), c.left);
    if (c.refused.empty()) {
      ASSERT_TRUE(ran) << ran.error().code << ": " << ran.error().message;
      EXPECT_EQ(ran->frame_source, c.source);
      ASSERT_EQ(batch.recorded.size(), 1u);
      EXPECT_EQ(batch.recorded[0].active_batch_id, batch.active);
    } else {
      ASSERT_FALSE(ran);
      EXPECT_EQ(ran.error(), CommandError::make_recoverable("workflow_batch_frame_source_changed", c.refused));
      EXPECT_TRUE(batch.recorded.empty());
      EXPECT_EQ(batches.workspace.active_batch, ledger_before);
      if (!c.left) {
        // Nothing of the run was written, and no frame was taken.
        EXPECT_EQ(host.events, std::vector<std::string>{"guard"});
        EXPECT_TRUE(snapshot().empty());
        EXPECT_TRUE(fs::is_empty(root));
      }
    }
    fs::remove_all(root);
    fs::create_directories(root);
  }
}

// A run with its report files, stopped at every file call, with and without a power cut after
// the stop: the replay at the next start ends it, and a run folder whose intent says committed
// holds every file its manifest records, with the recorded bytes, also after a power cut.
TEST_F(RunWorkflowOperation, EveryInterruptedRunWithReportFilesIsReplayedToAFolderItsManifestVouchesFor) {
  const fs::path at = "/pictures/WorkflowRuns";
  const fs::path folder = at / (std::to_string(kStartedAtMs) + "_" + std::string(kId));
  const model::WorkflowRunRequest request{std::string(kId), runnable_recipe(true), false};
  for (const bool power_cut : {false, true}) {
    int interrupted = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(power_cut ? "power cut" : "stop") + " at call " + std::to_string(n));
      platform::CrashModelFileSystem disk;
      ASSERT_TRUE(platform::create_directory_durably(disk, at, "workflow_root").has_value());
      platform::FaultInjectingFileSystem interrupting{disk};
      interrupting.add_fault(platform::FaultRule{std::nullopt, "", n, platform::FaultAction::stop});
      platform::DurableDirectories remembered;
      const WorkflowRuns live{at, platform::DurablePorts{interrupting, uuids, &remembered}, clock};
      ScriptedRunHost host;
      RecordingBatchLink link;
      (void)run_workflow_operation(request, {live, workflow_lock, batches, link, references}, host);
      if (std::ranges::none_of(interrupting.log(), [](const auto& call) { return call.injected; })) break;
      ++interrupted;
      if (power_cut) disk.power_cut();
      for (const bool later_cut : {false, true}) {
        SCOPED_TRACE(later_cut ? "after the replay and a power cut" : "after the replay");
        if (later_cut) disk.power_cut();
        const WorkflowRuns restarted{at, platform::DurablePorts{disk, uuids}, clock};
        RunFolderResultManifest manifest(restarted.ports);
        auto replayed = recover_workflow_commit_journal(restarted, link, manifest);
        ASSERT_TRUE(replayed.has_value()) << replayed.error().code << ": " << replayed.error().message;
        auto intent = read_workflow_operation_intent(restarted, kId);
        ASSERT_TRUE(intent.has_value());
        if (!*intent || (*intent)->phase != Phase::CommittedAwaitingCallerAck) continue;
        auto vouched = read_result_manifest(restarted.ports, folder, true);
        ASSERT_TRUE(vouched.has_value()) << vouched.error().code << ": " << vouched.error().message;
        EXPECT_GE(vouched->files.size(), 2u);
      }
    }
    EXPECT_GT(interrupted, 50);
  }
}

}  // namespace
}  // namespace kestrum::application::testing
