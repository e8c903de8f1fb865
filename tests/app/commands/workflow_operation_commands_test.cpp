// The workflow operation commands in process, through the dispatcher: start-up replays a
// commit a crash left behind (and keeps a failed replay as the state's outcome, which every
// guarded command then answers); acknowledgement in any UUID spelling; the reconciliation
// receipt; the history; and the run-folder lookup that opens nothing outside the root.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/commands/in_process_commands.hpp"
#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/operation_intents.hpp"
#include "camera_backend/fake/fake_backend.hpp"
#include "json/parse.hpp"
#include "platform/durable_test_support.hpp"
#include "records/recipe.hpp"
#include "records/recipe_fingerprint.hpp"
#include "records/workflow.hpp"
#include "records/workflow_history.hpp"
#include "records/workflow/fixtures.hpp"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;
using Phase = model::WorkflowOperationPhase;

constexpr std::string_view kId = "0f8c2a4e-9b1d-4c3e-8a7f-112233445566";
constexpr std::uint64_t kStarted = 1760000000123;

class WorkflowOperationCommandsTest : public testing::InProcessCommands {
 protected:
  // Start-up again over what the test left on disk, as the next start after a crash.
  void restart() {
    dispatcher_.reset();
    runtime_.reset();
    state_.reset();  // the old process lets go of the Batches folder
    auto state = AppState::create({root() / "projects", root() / "recipes", root() / "references", root() / "Batches",
                                   workflow_root()},
                                  std::make_shared<camera_backend::FakeBackend>(
                                      std::make_shared<camera_backend::FakeScript>()));
    ASSERT_TRUE(state) << state.error().message;
    state_ = std::move(*state);
    InProcessCommands::start();
  }
  fs::path workflow_root() const { return temp_.path() / "WorkflowRuns"; }
  application::WorkflowRuns runs() {
    return application::WorkflowRuns{workflow_root(), platform::default_durable_ports(), platform::system_clock()};
  }

  model::RecipeDocument recipe() const {
    model::RecipeDocument document;
    document.recipe_id = "recipe-42";
    document.revision = 7;
    document.draft.name = "Line A";
    return document;
  }
  model::WorkflowRunResult result_of(std::string_view id) const {
    auto result = records::testing::full_result(id);
    result.recipe_id = "recipe-42";
    result.recipe_revision = 7;
    result.configuration_fingerprint = *records::fingerprint_recipe(recipe().draft);
    result.batch_binding_known = true;
    result.active_batch_id.reset();
    result.started_at_ms = kStarted;
    result.finished_at_ms = kStarted + 10;
    result.output_folder = (workflow_root() / (std::to_string(kStarted) + "_" + std::string(id))).string();
    result.result_json_path = result.output_folder + "/workflow_run_result.json";
    // As a run journals it: before the report stage, so with no report files named.
    result.report_artifacts.reset();
    return result;
  }
  model::WorkflowOperationIntent intent_of(const model::WorkflowRunResult& r, Phase phase) const {
    return {1, r.operation_id, r.recipe_id, r.recipe_revision, r.configuration_fingerprint, r.active_batch_id,
            r.started_at_ms, r.output_folder, phase, std::nullopt, std::nullopt};
  }
  // A run whose commit stopped right after its journal was written.
  void leave_pending_commit(const model::WorkflowRunResult& result) {
    fs::create_directories(workflow_root());
    ASSERT_TRUE(application::write_workflow_operation_intent(runs(), intent_of(result, Phase::CommitPending)));
    ASSERT_TRUE(application::write_workflow_commit_journal(runs(), result, result.output_folder, std::nullopt));
  }
  std::string request(std::string_view id) const {
    return R"({"request":{"operationId":")" + std::string(id) + R"(","recipe":)" + records::to_json(recipe()) + "}}";
  }

  static std::string code_of(const CommandAnswer& answer) {
    if (answer.kind != CommandAnswer::Kind::error) return "(success)";
    auto value = json::parse(answer.body);
    if (!value || !value->is_object()) return answer.body;
    const json::Value* code = value->as_object().find("code");
    return code && code->is_string() ? code->as_string() : answer.body;
  }

};

TEST_F(WorkflowOperationCommandsTest, StartUpFinishesACommitACrashLeftBehind) {
  leave_pending_commit(result_of(kId));
  restart();
  EXPECT_FALSE(state_->workflow_recovery_outcome.has_value());
  EXPECT_FALSE(fs::exists(workflow_root() / "workflow_commit_journal.json"));
  EXPECT_EQ(application::read_workflow_operation_intent(runs(), kId).value()->phase, Phase::CommittedAwaitingCallerAck);
  const CommandAnswer history = call("list_workflow_run_history", "{}");
  ASSERT_EQ(history.kind, CommandAnswer::Kind::json) << history.body;
  auto items = records::workflow_run_history_from_json_slice(history.body);
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ(items->front().run_id, kId);

  // Acknowledged in upper case, twice: the same operation, and the second finds nothing.
  std::string upper(kId);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i < 2; ++i) {
    const CommandAnswer acknowledged = call("acknowledge_workflow_operation", request(upper));
    EXPECT_EQ(acknowledged.kind, CommandAnswer::Kind::json) << acknowledged.body;
    EXPECT_EQ(acknowledged.body, "null");
  }
  EXPECT_FALSE(application::read_workflow_operation_intent(runs(), kId).value().has_value());
}

// The run folders the start learnt are not trusted past a change made behind the program's
// back: a second folder claiming the run, made at once after a command, holds the next one.
TEST_F(WorkflowOperationCommandsTest, ARunFolderPlantedBetweenCommandsIsSeenByTheNext) {
  leave_pending_commit(result_of(kId));
  restart();
  ASSERT_EQ(call("list_workflow_run_history", "{}").kind, CommandAnswer::Kind::json);
  const fs::path planted = workflow_root() / ("9_" + std::string(kId));
  fs::create_directory(planted);
  EXPECT_EQ(code_of(call("acknowledge_workflow_operation", request(kId))), "workflow_operation_ambiguous");
  fs::rename(planted, workflow_root() / "kept");
  EXPECT_EQ(call("acknowledge_workflow_operation", request(kId)).body, "null");
}

TEST_F(WorkflowOperationCommandsTest, AJournalThatCannotBeReplayedIsTheOutcomeEveryGuardedCommandAnswers) {
  auto result = result_of(kId);
  leave_pending_commit(result);
  {
    std::ofstream(workflow_root() / "workflow_commit_journal.json") << "{ damaged";
  }
  restart();  // the start goes on
  ASSERT_TRUE(state_->workflow_recovery_outcome.has_value());
  EXPECT_EQ(state_->workflow_recovery_outcome->code, "workflow_commit_journal_invalid");
  for (auto [name, body] : {std::pair<std::string, std::string>{"list_workflow_run_history", "{}"},
                            {"acknowledge_workflow_operation", request(kId)},
                            {"reconcile_workflow_operation", request(kId)},
                            {"open_workflow_run_output", R"({"runId":"x"})"}}) {
    EXPECT_EQ(code_of(call(name, body)), "workflow_commit_journal_invalid") << name;
  }
  EXPECT_TRUE(fs::exists(workflow_root() / "workflow_commit_journal.json"));

  // Mended by hand, the next guard finishes the commit and clears the outcome.
  fs::remove(workflow_root() / "workflow_commit_journal.json");
  EXPECT_EQ(call("list_workflow_run_history", "{}").body, "[]");
  EXPECT_FALSE(state_->workflow_recovery_outcome.has_value());
}

TEST_F(WorkflowOperationCommandsTest, BadArgumentsAndIdsAreRefusedBeforeAnythingIsRead) {
  restart();
  EXPECT_EQ(call("acknowledge_workflow_operation", R"({"request":{"operationId":"x"}})").kind,
            CommandAnswer::Kind::error);
  EXPECT_EQ(code_of(call("acknowledge_workflow_operation", request("not-a-uuid"))), "workflow_operation_id_invalid");
  EXPECT_EQ(code_of(call("reconcile_workflow_operation", request("../../etc"))), "workflow_operation_id_invalid");
  EXPECT_FALSE(fs::exists(workflow_root() / "workflow_operations"));
}

TEST_F(WorkflowOperationCommandsTest, ReconciliationAnswersItsReceiptAndKeepsItsTime) {
  fs::create_directories(workflow_root());
  ASSERT_TRUE(application::write_workflow_operation_intent(runs(), intent_of(result_of(kId), Phase::Started)));
  restart();
  const CommandAnswer first = call("reconcile_workflow_operation", request(kId));
  ASSERT_EQ(first.kind, CommandAnswer::Kind::json) << first.body;
  auto receipt = records::from_json_slice<model::WorkflowReconciliationReceipt>(first.body);
  ASSERT_TRUE(receipt.has_value());
  EXPECT_EQ(receipt->operation_id, kId);
  EXPECT_EQ(call("reconcile_workflow_operation", request(kId)).body, first.body);
  // Acknowledged, the reconciled id stays refused for new runs.
  EXPECT_EQ(call("acknowledge_workflow_operation", request(kId)).body, "null");
  EXPECT_EQ(application::read_workflow_operation_intent(runs(), kId).value()->phase, Phase::Reconciled);
}

TEST_F(WorkflowOperationCommandsTest, OpeningARunFolderFindsItsHistoryEntryAndNothingOutsideTheRoot) {
  restart();
  EXPECT_EQ(code_of(call("open_workflow_run_output", R"({"runId":"nope"})")), "workflow_run_not_found");
  auto result = result_of(kId);
  auto item = records::make_workflow_run_history_item(result);
  item.output_folder = (root() / ("1_" + std::string(kId))).string();
  item.result_json_path = item.output_folder + "/workflow_run_result.json";
  fs::create_directories(item.output_folder);
  {
    std::ofstream(workflow_root() / "workflow_run_history.json") << *records::workflow_run_history_file_text(std::vector{item});
  }
  EXPECT_EQ(code_of(call("open_workflow_run_output", R"({"runId":")" + std::string(kId) + R"("})")),
            "workflow_output_path_invalid");
}

}  // namespace
}  // namespace kestrum::app
