// The run command in process, through the dispatcher on the synthetic source: a run end to
// end into its folder and the history; a repeat answered from the saved result with no new
// folder or physical run; the recover-only answers; a setup that cannot run refused before
// any intent is written; and a report writer that fails commits the run in error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "app/commands/in_process_commands.hpp"
#include "app/dispatch/work_unit_latch.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/uuid.hpp"
#include "application/batches/batch_workspace.hpp"
#include "application/workflow/recipes.hpp"
#include "application/workflow_operations/runnable_recipe.hpp"
#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_history.hpp"
#include "records/batch.hpp"
#include "records/recipe.hpp"
#include "records/workflow_requests.hpp"
#include "records/recipe_fingerprint.hpp"
#include "records/workflow.hpp"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;
using Phase = model::WorkflowOperationPhase;

constexpr std::string_view kId = "0f8c2a4e-9b1d-4c3e-8a7f-112233445566";

class RunWorkflowTest : public testing::InProcessCommands {
 protected:
  void SetUp() override {
    InProcessCommands::SetUp();
    ::setenv("KESTRUM_WORKFLOW_RUN_LOG", run_log().c_str(), 1);
    start();
  }
  fs::path run_log() const { return root() / "physical_runs.log"; }
  fs::path workflow_root() const { return root() / "WorkflowRuns"; }
  application::WorkflowRuns runs() {
    return application::WorkflowRuns{workflow_root(), platform::default_durable_ports(), platform::system_clock()};
  }
  static model::RecipeDocument recipe() { return application::testing::runnable_recipe(); }
  static std::string request(std::string_view id, const model::RecipeDocument& document, bool recover_only = false) {
    return R"({"request":{"operationId":")" + std::string(id) + R"(","recipe":)" + records::to_json(document) +
           R"(,"recoverOnly":)" + (recover_only ? "true" : "false") + "}}";
  }
  static std::string code_of(const CommandAnswer& answer) {
    if (answer.kind != CommandAnswer::Kind::error) return "(success)";
    auto value = json::parse(answer.body);
    const json::Value* code = value && value->is_object() ? value->as_object().find("code") : nullptr;
    return code && code->is_string() ? code->as_string() : answer.body;
  }
  std::vector<std::string> run_folders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(workflow_root())) {
      if (entry.is_directory() && entry.path().filename() != "workflow_operations") {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }
  std::size_t physical_runs() const {
    std::ifstream in(run_log());
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }
  std::optional<Phase> phase() {
    auto intent = application::read_workflow_operation_intent(runs(), kId);
    if (!intent || !*intent) return std::nullopt;
    return (*intent)->phase;
  }
  void change_frame_source() {
    state_->preview->state->begin_source_change(*state_->preview->evidence, state_->preview->state->read().native);
  }
  static bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  }
  static std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

TEST_F(RunWorkflowTest, ARunIsCommittedIntoItsFolderAndARepeatIsAnsweredFromIt) {
  const CommandAnswer first = call("run_workflow", request(kId, recipe()));
  ASSERT_EQ(first.kind, CommandAnswer::Kind::json) << first.body;
  auto result = records::from_json_slice<model::WorkflowRunResult>(first.body);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->operation_id, kId);
  EXPECT_EQ(result->run_id, kId);
  EXPECT_TRUE(result->batch_binding_known);
  EXPECT_EQ(run_folders(), std::vector<std::string>{std::to_string(result->started_at_ms) + "_" + std::string(kId)});
  const std::string stored = read_text(result->result_json_path);
  EXPECT_TRUE(stored.ends_with("}\n") && !stored.ends_with("\n\n"));
  EXPECT_EQ(records::from_json_slice<model::WorkflowRunResult>(stored).value(), *result);
  EXPECT_FALSE(fs::exists(workflow_root() / "workflow_commit_journal.json"));
  EXPECT_EQ(application::read_workflow_operation_intent(runs(), kId).value()->phase, Phase::CommittedAwaitingCallerAck);
  EXPECT_EQ(application::read_workflow_run_history(runs()).value().size(), 1u);
  EXPECT_EQ(physical_runs(), 1u);

  // A lost answer: the same id again, even without recoverOnly, gets the saved result back.
  for (bool recover_only : {false, true}) {
    const CommandAnswer again = call("run_workflow", request(kId, recipe(), recover_only));
    EXPECT_EQ(again.body, first.body);
  }
  // Another id of the recipe, unacknowledged: the committed run is handed back, not run again.
  EXPECT_EQ(call("run_workflow", request("1a2b3c4d-0000-4000-8000-00000000000f", recipe())).body, first.body);
  EXPECT_EQ(physical_runs(), 1u);
  EXPECT_EQ(run_folders().size(), 1u);

  // Acknowledged, the id is released and a new id runs again.
  EXPECT_EQ(call("acknowledge_workflow_operation", request(kId, recipe())).body, "null");
  const CommandAnswer next = call("run_workflow", request("1a2b3c4d-0000-4000-8000-00000000000f", recipe()));
  ASSERT_EQ(next.kind, CommandAnswer::Kind::json) << next.body;
  EXPECT_EQ(physical_runs(), 2u);
  EXPECT_EQ(run_folders().size(), 2u);
}

TEST_F(RunWorkflowTest, RecoverOnlyNeverStartsARun) {
  EXPECT_EQ(code_of(call("run_workflow", request(kId, recipe(), true))), "workflow_result_not_committed");
  // A reserved operation is removed; a started one is ambiguous.
  auto document = recipe();
  const auto fingerprint = *records::fingerprint_recipe(document.draft);
  const fs::path folder = workflow_root() / ("5_" + std::string(kId));
  auto intent = application::admit_workflow_run_request(runs(), kId, document, fingerprint, std::nullopt, 5, folder);
  ASSERT_TRUE(intent.has_value());
  EXPECT_EQ(code_of(call("run_workflow", request(kId, document, true))), "workflow_result_not_committed");
  EXPECT_FALSE(fs::exists(workflow_root() / "workflow_operations" / kId));
  intent = application::admit_workflow_run_request(runs(), kId, document, fingerprint, std::nullopt, 5, folder);
  ASSERT_TRUE(application::advance_workflow_operation_phase(runs(), *intent, Phase::Reserved, Phase::Started));
  EXPECT_EQ(code_of(call("run_workflow", request(kId, document, true))), "workflow_operation_outcome_ambiguous");
  // A reconciled id keeps refusing, in both modes.
  EXPECT_EQ(call("reconcile_workflow_operation", request(kId, document)).kind, CommandAnswer::Kind::json);
  EXPECT_EQ(code_of(call("run_workflow", request(kId, document, true))), "workflow_operation_already_reconciled");
  EXPECT_EQ(code_of(call("run_workflow", request(kId, document))), "workflow_operation_already_reconciled");
  EXPECT_EQ(physical_runs(), 0u);
}

TEST_F(RunWorkflowTest, BadRequestsAreRefusedBeforeAnyIntentIsWritten) {
  EXPECT_EQ(code_of(call("run_workflow", request("not-a-uuid", recipe()))), "workflow_operation_id_invalid");
  auto idle = recipe();  // a manual measurement only: the run station cannot run it
  idle.draft.auto_measurement.tools.clear();
  idle.draft.manual_measurement.measurements = {application::testing::manual_line("m1")};
  EXPECT_EQ(code_of(call("run_workflow", request(kId, idle))), "workflow_setup_cannot_run");
  EXPECT_EQ(call("run_workflow", R"({"request":{"operationId":1}})").kind, CommandAnswer::Kind::error);
  EXPECT_FALSE(fs::exists(workflow_root() / "workflow_operations" / kId));
  EXPECT_EQ(physical_runs(), 0u);
}

TEST_F(RunWorkflowTest, AFailingReportWriterCommitsTheRunInError) {
  // The report's first picture cannot take its name, as on a failing disk.
  platform::PosixFileSystem posix;
  platform::FaultInjectingFileSystem faults{posix};
  platform::RandomUuidSource uuids;
  faults.fail_at(platform::FsOperation::rename, 1, EIO, "current_raw.jpg");
  dispatcher_.reset();
  runtime_.reset();
  state_.reset();
  auto restarted = AppState::create({root() / "projects", root() / "recipes", root() / "references",
                                     root() / "Batches", workflow_root()},
                                    std::make_shared<camera_backend::FakeBackend>(
                                        std::make_shared<camera_backend::FakeScript>()),
                                    AppPorts{{faults, uuids}, platform::system_clock()});
  ASSERT_TRUE(restarted) << restarted.error().message;
  state_ = std::move(*restarted);
  start();
  auto document = application::testing::runnable_recipe(true);
  const CommandAnswer answer = call("run_workflow", request(kId, document));
  ASSERT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
  auto result = records::from_json_slice<model::WorkflowRunResult>(answer.body).value();
  EXPECT_EQ(result.overall_status, model::WorkflowRunStatus::Error);
  ASSERT_TRUE(result.error_message.has_value());
  bool report_step_in_error = false;
  for (const auto& step : result.step_results) {
    if (step.step_name == "Generate Report Outputs") report_step_in_error = step.status == model::WorkflowStepStatus::Error;
  }
  EXPECT_TRUE(report_step_in_error);
  // The writer's own refusal is the run's error.
  EXPECT_NE(result.error_message.value_or("").find("current_raw.jpg"), std::string::npos) << *result.error_message;
  EXPECT_EQ(application::read_workflow_operation_intent(runs(), kId).value()->phase, Phase::CommittedAwaitingCallerAck);
  // The state uses the file system above; it goes before them.
  dispatcher_.reset();
  runtime_.reset();
  state_.reset();
}

// While the command awaits a stage the camera commands wait for it, so these tests change the
// source on the state itself, at the three points a run checks it: before the intent leaves
// "reserved" (the reference stage holds), after the runner (the execution stage holds), and
// under the workflow lock before the journal. Nothing is saved in any case; a run that had
// started stays "started" for reconciliation.
TEST_F(RunWorkflowTest, AFrameSourceChangeDuringARunSavesNothing) {
  struct Case {
    std::string_view held_stage;
    Phase left;
    std::size_t physical_runs;
    // A Batch started meanwhile as well: the frame check after the runner comes before the
    // Batch check of the journal step, so the frame change is what the run answers.
    bool batch_started = false;
  };
  for (const Case& c : {Case{"reference", Phase::Reserved, 0}, Case{"execution", Phase::Started, 1, true}}) {
    SCOPED_TRACE(c.held_stage);
    const std::uint64_t held = work_units_held();
    ::setenv("KESTRUM_LATCH_WORK_UNIT", ("run_workflow:" + std::string(c.held_stage)).c_str(), 1);
    auto answer = std::async(std::launch::async, [&] { return call("run_workflow", request(kId, recipe())); });
    EXPECT_TRUE(eventually([&] { return work_units_held() > held; }));
    if (c.batch_started) {
      std::lock_guard batch(state_->batch_workspace->mutex);
      ASSERT_TRUE(application::start_batch_session(state_->batch_workspace->workspace, "1760000000000_Line_A_3fa2c1",
                                                   recipe(), 1760000000000));
    }
    change_frame_source();
    EXPECT_EQ(code_of(answer.get()), "frame_source_changed");
    ::unsetenv("KESTRUM_LATCH_WORK_UNIT");
    EXPECT_EQ(phase(), c.left);
    EXPECT_EQ(physical_runs(), c.physical_runs);
    EXPECT_TRUE(run_folders().empty());
    EXPECT_FALSE(fs::exists(workflow_root() / "workflow_commit_journal.json"));
    ASSERT_TRUE(fs::remove_all(workflow_root() / "workflow_operations" / kId));
    fs::remove(run_log());
  }

  // The change between the runner and the journal. The run log as a pipe keeps the execution
  // stage at its start while this test takes the Batch lock; the run then holds the workflow
  // lock only where it journals, waiting for that Batch lock.
  ASSERT_EQ(::mkfifo(run_log().c_str(), 0600), 0);
  auto answer = std::async(std::launch::async, [&] { return call("run_workflow", request(kId, recipe())); });
  ASSERT_TRUE(eventually([&] { return phase() == Phase::Started; }));
  {
    std::lock_guard batch(state_->batch_workspace->mutex);
    auto reader = std::async(std::launch::async, [&] {
      const int fd = ::open(run_log().c_str(), O_RDONLY);
      char bytes[128];
      while (fd >= 0 && ::read(fd, bytes, sizeof bytes) > 0) {
      }
      if (fd >= 0) ::close(fd);
    });
    if (reader.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the execution stage never began";
      ::close(::open(run_log().c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_TRUE(eventually([&] {
      if (!state_->workflow_lock->try_lock()) return true;
      state_->workflow_lock->unlock();
      return false;
    }));
    change_frame_source();
  }
  EXPECT_EQ(code_of(answer.get()), "frame_source_changed");
  EXPECT_EQ(phase(), Phase::Started);
  EXPECT_TRUE(run_folders().empty());
  EXPECT_FALSE(fs::exists(workflow_root() / "workflow_commit_journal.json"));
}

// The Batch side as the commands see it: a run of the active Batch's recipe revision joins the
// Batch, a run of another revision is refused before anything physical happens, and the
// committed run holds the Batch's end back until the front end has acknowledged it.
TEST_F(RunWorkflowTest, ARunOfTheActiveBatchRecipeJoinsTheBatchAndHoldsItsEndUntilAcknowledged) {
  const auto document = recipe();
  const CommandAnswer started =
      call("start_batch", R"({"request":)" + records::to_json(model::BatchStartRequest{document}) + "}");
  ASSERT_EQ(started.kind, CommandAnswer::Kind::json) << started.body;
  const std::string batch_id = records::from_json_slice<model::BatchSessionInfo>(started.body).value().batch_id;

  auto revised = document;
  revised.revision += 1;
  EXPECT_EQ(code_of(call("run_workflow", request("1a2b3c4d-0000-4000-8000-00000000000f", revised))),
            "batch_recipe_mismatch");
  EXPECT_EQ(physical_runs(), 0u);

  const CommandAnswer run = call("run_workflow", request(kId, document));
  ASSERT_EQ(run.kind, CommandAnswer::Kind::json) << run.body;
  const auto result = records::from_json_slice<model::WorkflowRunResult>(run.body).value();
  EXPECT_EQ(result.active_batch_id, batch_id);
  EXPECT_TRUE(result.batch_binding_known);
  auto workspace = records::from_json_slice<model::BatchWorkspaceSnapshot>(call("get_batch_workspace", "{}").body);
  ASSERT_TRUE(workspace.has_value() && workspace->active_batch.has_value());
  EXPECT_EQ(workspace->active_batch->total_count, 1u);
  ASSERT_EQ(workspace->active_batch->run_items.size(), 1u);
  EXPECT_EQ(workspace->active_batch->run_items[0].run_id, kId);

  // A repeat answers the saved result and records nothing twice.
  EXPECT_EQ(call("run_workflow", request(kId, document)).body, run.body);
  workspace = records::from_json_slice<model::BatchWorkspaceSnapshot>(call("get_batch_workspace", "{}").body);
  EXPECT_EQ(workspace.value().active_batch->total_count, 1u);

  EXPECT_EQ(code_of(call("end_batch", "{}")), "workflow_operation_blocks_batch_transition");
  EXPECT_EQ(call("acknowledge_workflow_operation", request(kId, document)).body, "null");
  const CommandAnswer ended = call("end_batch", "{}");
  ASSERT_EQ(ended.kind, CommandAnswer::Kind::json) << ended.body;
  EXPECT_EQ(records::from_json_slice<model::BatchSessionInfo>(ended.body).value().total_count, 1u);
  EXPECT_EQ(physical_runs(), 1u);
}

}  // namespace
}  // namespace kestrum::app
