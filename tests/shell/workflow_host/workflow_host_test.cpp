// The workflow operation commands through kestrum-studio --headless in a temp HOME, over
// files a run leaves: acknowledgement twice and in upper case, reconciliation and its
// tombstone, the history, and the run folder opened with a recording opener first on PATH; a
// run with its report and the folder's manifest; and a start killed at its first file-system
// call.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "pdf/pdf_tools.hpp"
#include "shell/host_process.hpp"
#include "shell/result_manifest_check.hpp"
#include "application/workflow_operations/runnable_recipe.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "records/recipe.hpp"
#include "records/recipe_fingerprint.hpp"
#include "records/workflow.hpp"
#include "records/workflow_history.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

// Lower case is the spelling the tests expect in file and folder names; requests may carry either
// one.
constexpr std::string_view kId = "0f8c2a4e-9b1d-4c3e-8a7f-112233445566";
constexpr std::string_view kUpperId = "0F8C2A4E-9B1D-4C3E-8A7F-112233445566";
// Milliseconds since the epoch. The value also starts the run folder's name, so folder() ends in
// "1760000000123_0f8c2a4e-9b1d-4c3e-8a7f-112233445566".
constexpr std::uint64_t kStarted = 1760000000123;

// Gives each test its own temporary HOME and at most one host process at a time. A test either
// lays files out by hand with the write_ helpers and then starts the host, or lets the host make
// them through a real run. start() must come before the first ask(), which dereferences process_.
class WorkflowHostTest : public ::testing::Test {
 protected:
  fs::path runs_root() const { return home_.path() / "Pictures/KESTRUM Studio/WorkflowRuns"; }
  // Replaces any earlier process. Files that the host should find at start-up have to be written
  // before this call.
  HostProcess& start(std::map<std::string, std::string> environment = {}) {
    process_.emplace(std::vector<std::string>{"--headless"}, home_.path(), environment);
    return *process_;
  }
  // One request line out, one answer line back, so a fixed id is enough. `args` is pasted in as it
  // stands and must already be JSON text.
  json::Value ask(const std::string& command, const std::string& args) {
    process_->write(R"({"id":1,"command":")" + command + R"(","args":)" + args + "}\n");
    auto line = process_->read_line();
    EXPECT_TRUE(line) << process_->error_output();
    // A missing answer has failed the test above and is replaced by "{}", which parses. The *line
    // in the next message is therefore evaluated only when a line did arrive.
    auto value = json::parse(line.value_or("{}"));
    EXPECT_TRUE(value) << *line;
    return value ? *value : json::Value();
  }
  static std::string member(const json::Value& answer, std::string_view key) {
    const json::Value* found = answer.is_object() ? answer.as_object().find(key) : nullptr;
    return found ? json::to_compact_text(*found) : "<none>";
  }
  // Gives "<ok>" whenever no string code is found, even for an empty object. It is meant for
  // comparing with an expected failure code, not as proof of success.
  static std::string code(const json::Value& answer) {
    const json::Value* error = answer.is_object() ? answer.as_object().find("error") : nullptr;
    const json::Value* found = error && error->is_object() ? error->as_object().find("code") : nullptr;
    return found && found->is_string() ? found->as_string() : "<ok>";
  }

  // result() repeats this id, revision and name by hand, so a change here has to be made there
  // too.
  model::RecipeDocument recipe() const {
    model::RecipeDocument document;
    document.recipe_id = "recipe-42";
    document.revision = 7;
    document.draft.name = "Line A";
    return document;
  }
  std::string request(std::string_view id) const {
    return R"({"request":{"operationId":")" + std::string(id) + R"(","recipe":)" + records::to_json(recipe()) + "}}";
  }
  // The folder name is the start time, an underscore and the operation id. A real run names its
  // folder the same way, as the repeat-run test checks.
  std::string folder() const { return (runs_root() / (std::to_string(kStarted) + "_" + std::string(kId))).string(); }
  // The record that a passed run of recipe() would leave. Operation and run share one id, and the
  // paths point into folder(), so the intent, result file and history built from it agree with
  // each other.
  model::WorkflowRunResult result() const {
    model::WorkflowRunResult r;
    r.operation_id = r.run_id = std::string(kId);
    r.started_at_ms = kStarted;
    r.finished_at_ms = kStarted + 5;
    r.recipe_id = "recipe-42";
    r.recipe_revision = 7;
    r.recipe_name = "Line A";
    // Computed from the draft rather than written as a literal, so it follows any change to
    // recipe().
    r.configuration_fingerprint = *records::fingerprint_recipe(recipe().draft);
    r.batch_binding_known = true;
    r.overall_status = model::WorkflowRunStatus::Passed;
    r.frame_source = "Synthetic camera";
    r.output_folder = folder();
    r.result_json_path = folder() + "/workflow_run_result.json";
    return r;
  }
  // Writes the operation's intent in the given phase, creating the folders above it. On its own it
  // stands for an operation with no stored result.
  void write_intent(model::WorkflowOperationPhase phase) const {
    const auto r = result();
    // Positional initialisation: the values must stay in the order in which the record declares
    // its fields.
    model::WorkflowOperationIntent intent{1, r.operation_id, r.recipe_id, r.recipe_revision,
                                          r.configuration_fingerprint, std::nullopt, r.started_at_ms,
                                          r.output_folder, phase, std::nullopt, std::nullopt};
    const fs::path path = runs_root() / "workflow_operations" / kId / "operation.json";
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // a host starts.
    std::ofstream(path) << *records::workflow_file_text(intent, "workflow_operation_intent");
  }
  // Leaves the three traces of a commit that its caller has not yet acknowledged: the result in
  // its folder, the history listing it, and the intent in its last phase. No physical run is
  // involved. Creating folder() also creates the runs root that the history file needs.
  void write_committed_run() const {
    fs::create_directories(folder());
    std::ofstream(folder() + "/workflow_run_result.json") << *records::workflow_file_text(result(), "workflow_result");
    std::ofstream(runs_root() / "workflow_run_history.json")
        << *records::workflow_run_history_file_text(std::vector{records::make_workflow_run_history_item(result())});
    write_intent(model::WorkflowOperationPhase::CommittedAwaitingCallerAck);
  }

  // Declared before process_ so that it is destroyed after it: the host is gone before its HOME
  // is.
  TempHome home_;
  std::optional<HostProcess> process_;
};

TEST_F(WorkflowHostTest, ACommittedRunIsListedOpenedAndAcknowledgedOnceInAnySpelling) {
  fs::create_directories(runs_root());
  write_committed_run();
  // A recording opener first on PATH stands for the desktop's.
  const fs::path bin = home_.path() / "bin";
  fs::create_directories(bin);
  const fs::path opened = home_.path() / "opened.txt";
  {
    // The inner block closes the script before it is run; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream script(bin / "xdg-open");
    // "$1" is quoted because the runs root has a space in "KESTRUM Studio"; unquoted, the path
    // would be split over two lines. Appending keeps the first call on the first line, which is
    // the one read below.
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
  }
  // A file made by ofstream has no execute bit, and a PATH search would pass over it.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  start({{"PATH", bin.string() + ":" + std::string(std::getenv("PATH"))}});

  const json::Value history = ask("list_workflow_run_history", "{}");
  const std::string listed = member(history, "ok");
  EXPECT_NE(listed.find(R"("runId":")" + std::string(kId) + "\""), std::string::npos) << listed;
  EXPECT_EQ(member(ask("open_workflow_run_output", R"({"runId":")" + std::string(kId) + R"("})"), "ok"), "null");
  EXPECT_EQ(code(ask("open_workflow_run_output", R"({"runId":"nope"})")), "workflow_run_not_found");

  // The upper-case id has to reach the lower-case folder, whose removal the next line checks.
  EXPECT_EQ(member(ask("acknowledge_workflow_operation", request(kUpperId)), "ok"), "null");
  EXPECT_FALSE(fs::exists(runs_root() / "workflow_operations" / kId));
  // The intent is already gone, yet a repeated acknowledgement still succeeds, so a caller that
  // lost the first answer can send it again.
  EXPECT_EQ(member(ask("acknowledge_workflow_operation", request(kId)), "ok"), "null");
  EXPECT_TRUE(fs::exists(folder() + "/workflow_run_result.json"));  // the result stays
  EXPECT_EQ(code(ask("acknowledge_workflow_operation", request("not a uuid"))), "workflow_operation_id_invalid");
  process_->close_input();
  EXPECT_EQ(process_->wait(), 0) << process_->error_output();
  // The opener may still be writing after the host has exited, so this waits up to 100 times 20
  // ms, two seconds. If the file never appears, `line` stays empty and the comparison fails.
  for (int i = 0; i < 100 && !fs::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(opened);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, folder());
}

// Starts from an intent in the started phase with no result, the state in which a run's outcome is
// unknown. Unlike a committed run, whose intent goes on acknowledgement, this one keeps its intent
// file, and it never enters the history.
TEST_F(WorkflowHostTest, AReconciledRunAnswersItsReceiptAndStaysAsATombstone) {
  fs::create_directories(runs_root());
  write_intent(model::WorkflowOperationPhase::Started);
  start();
  const json::Value first = ask("reconcile_workflow_operation", request(kId));
  EXPECT_NE(member(first, "ok").find(R"("operationId":")" + std::string(kId) + "\""), std::string::npos)
      << json::to_compact_text(first);
  // The whole receipt is compared, so a second reconciliation must return the first one's answer
  // unchanged, whichever spelling asks.
  EXPECT_EQ(member(ask("reconcile_workflow_operation", request(kUpperId)), "ok"), member(first, "ok"));
  EXPECT_EQ(member(ask("acknowledge_workflow_operation", request(kId)), "ok"), "null");
  EXPECT_TRUE(fs::exists(runs_root() / "workflow_operations" / kId / "operation.json"));
  EXPECT_EQ(member(ask("list_workflow_run_history", "{}"), "ok"), "[]");
  process_->close_input();
  EXPECT_EQ(process_->wait(), 0) << process_->error_output();
}

// Reads the bytes without translation. A file that cannot be opened gives an empty string.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Unlike the fixture's request(), takes the recipe to send, because these tests perform real runs
// and need a runnable one.
std::string run_request(std::string_view id, const model::RecipeDocument& document) {
  return R"({"request":{"operationId":")" + std::string(id) + R"(","recipe":)" + records::to_json(document) + "}}";
}

TEST_F(WorkflowHostTest, ARunEndsInItsFolderAndTheHistoryAndARepeatRunsNothing) {
  const fs::path log = home_.path() / "runs.log";
  // The host adds a line to this log for a physical run, which lets the test count runs apart from
  // answers.
  start({{"KESTRUM_WORKFLOW_RUN_LOG", log.string()}});
  const auto document = application::testing::runnable_recipe(false);
  const json::Value first = ask("run_workflow", run_request(kId, document));
  const std::string answer = member(first, "ok");
  auto result = records::from_json_slice<model::WorkflowRunResult>(answer);
  ASSERT_TRUE(result.has_value()) << json::to_compact_text(first);
  // The start time is known only from the answer, so the expected folder name is built from it.
  const fs::path folder = runs_root() / (std::to_string(result->started_at_ms) + "_" + std::string(kId));
  std::ifstream in(folder / "workflow_run_result.json", std::ios::binary);
  std::stringstream stored;
  stored << in.rdbuf();
  // The stored file ends in exactly one newline.
  EXPECT_TRUE(stored.str().ends_with("}\n") && !stored.str().ends_with("\n\n"));
  // Compared as records, so the layout of the stored text does not matter.
  EXPECT_EQ(records::from_json_slice<model::WorkflowRunResult>(stored.str()).value(), *result);
  // Identical text, start time included, shows that the stored result was answered; the single log
  // line counted below confirms that nothing ran again.
  EXPECT_EQ(member(ask("run_workflow", run_request(kUpperId, document)), "ok"), answer);
  process_->close_input();
  EXPECT_EQ(process_->wait(), 0) << process_->error_output();
  std::ifstream runs(log);
  std::string line;
  int count = 0;
  while (std::getline(runs, line)) ++count;
  EXPECT_EQ(count, 1);
}

// Each stage that does not come to an end answers its own failure and leaves what the next
// command's guard needs: before the physical run a reserved intent, during it an unresolved
// one, after the journal a commit the next command finishes.
TEST_F(WorkflowHostTest, EachStageThatStopsLeavesWhatTheNextCommandNeeds) {
  struct Case {
    std::string stage;
    std::string code;
    std::string phase_left;   // of the intent right after the failure
    bool committed_by_guard;  // the next command's guard commits the journalled result
  };
  // The journal is written between execution and report, so a stop in either of the last two
  // stages leaves a commit to finish, and a stop in the first two leaves none.
  const Case cases[] = {
      {"reference", "workflow_reference_task_failed", "reserved", false},
      {"execution", "workflow_execution_task_failed", "started", false},
      {"report", "workflow_report_task_failed", "commit-pending", true},
      {"result", "workflow_result_task_failed", "commit-pending", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    // The cases share one operation id, so anything left by the previous case would change how
    // this one is answered.
    fs::remove_all(runs_root());
    start({{"KESTRUM_FAULT_WORK_UNIT", "run_workflow:" + c.stage}});
    const json::Value failed = ask("run_workflow", run_request(kId, application::testing::runnable_recipe(true)));
    EXPECT_EQ(code(failed), c.code) << json::to_compact_text(failed);
    const fs::path intent = runs_root() / "workflow_operations" / kId / "operation.json";
    std::ifstream in(intent);
    std::stringstream text;
    text << in.rdbuf();
    // The space after the colon follows the layout of the stored file, not the compact form used
    // in answers.
    EXPECT_NE(text.str().find("\"phase\": \"" + c.phase_left + "\""), std::string::npos) << text.str();
    // Has to be checked before the next command, whose guard finishes the commit and removes the
    // journal.
    EXPECT_EQ(fs::exists(runs_root() / "workflow_commit_journal.json"), c.committed_by_guard);
    // This is the next command: its guard runs first, so a journalled result is already listed in
    // the answer.
    const std::string history = member(ask("list_workflow_run_history", "{}"), "ok");
    EXPECT_EQ(history.find(std::string(kId)) != std::string::npos, c.committed_by_guard) << history;
    EXPECT_FALSE(fs::exists(runs_root() / "workflow_commit_journal.json"));
    process_->close_input();
    EXPECT_EQ(process_->wait(), 0) << process_->error_output();
    process_.reset();
  }
}

// A run with every report output: the evidence, table and PDF beside the result in its folder,
// named by the receipt, all listed with their hashes in the folder's manifest; a repeat of the
// operation answers the stored result and leaves every file as it was.
TEST_F(WorkflowHostTest, AReportedRunHoldsItsReportAndAManifestOfEveryFile) {
  start();
  auto document = application::testing::runnable_recipe(true);
  document.draft.report = {true, true, true, true};
  const json::Value first = ask("run_workflow", run_request(kId, document));
  auto result = records::from_json_slice<model::WorkflowRunResult>(member(first, "ok"));
  ASSERT_TRUE(result.has_value()) << json::to_compact_text(first);
  ASSERT_TRUE(result->report_artifacts) << json::to_compact_text(first);
  const fs::path folder = result->output_folder;
  // The list is exact, so a leftover temporary file fails the test as surely as a missing output.
  EXPECT_EQ(tree(folder), (std::vector<std::string>{"auto_measurement_result.json", "current_raw.jpg",
                                                    "paid-result-manifest.json", "workflow_annotated.jpg",
                                                    "workflow_report.pdf", "workflow_results.csv",
                                                    "workflow_run_result.json"}));
  const model::ReportArtifactReceipt& receipt = *result->report_artifacts;
  EXPECT_EQ(receipt.report_id, std::string(kId));
  EXPECT_EQ(receipt.output_folder, folder.string());
  EXPECT_EQ(receipt.result_json_path, result->result_json_path);
  EXPECT_EQ(receipt.pdf_path, (folder / "workflow_report.pdf").string());
  EXPECT_EQ(receipt.csv_path, (folder / "workflow_results.csv").string());
  EXPECT_EQ(receipt.annotated_image_path, (folder / "workflow_annotated.jpg").string());
  // This run keeps no raw reference image, which agrees with the folder listing above.
  EXPECT_FALSE(receipt.reference_raw_image_path);
  expect_manifest_lists_every_file(folder);
  const fs::path pdf = folder / "workflow_report.pdf";
  // qpdf exits with 0 only when its check finds neither errors nor warnings.
  const auto check = pdf::testing::run_tool("qpdf", {"--check", pdf.string()}, home_.path() / "qpdf");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // The final "-" sends the extracted text to standard output, where the test searches it.
  const auto text = pdf::testing::run_tool("pdftotext", {"-enc", "UTF-8", pdf.string(), "-"}, home_.path() / "text");
  EXPECT_NE(text.out.find("Run ID: " + std::string(kId)), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Recipe: " + document.draft.name), std::string::npos) << text.out;

  // Contents are taken before the repeat, so a rewrite that changes any of these files shows up by
  // name.
  std::map<std::string, std::string> before;
  for (const std::string& name : tree(folder)) before[name] = read_text(folder / name);
  EXPECT_EQ(member(ask("run_workflow", run_request(kUpperId, document)), "ok"), member(first, "ok"));
  for (const auto& [name, bytes] : before) EXPECT_EQ(read_text(folder / name), bytes) << name;
  process_->close_input();
  EXPECT_EQ(process_->wait(), 0) << process_->error_output();
}

// A kill at call 1 falls in start-up, before any command is sent. The status is 128 plus signal 9,
// so 137. With input closed, a host that missed the switch would reach the end of its input and
// exit with another status.
TEST_F(WorkflowHostTest, TheKillSwitchStopsTheProcessAtItsNthFileCall) {
  start({{"KESTRUM_KILL_AT_FILE_CALL", "1"}});
  process_->close_input();
  EXPECT_EQ(process_->wait(), 128 + 9);
}

}  // namespace
}  // namespace kestrum::testing
