// The Batch commands through kestrum-studio --headless in a temp HOME: the life cycle against
// the files on disk, bound Workflow runs in the statistics, summary and exports, a run not yet
// acknowledged holding Batch changes back, the camera control refusal while a Batch is active,
// both output commands with a recording opener, refused identifiers, a recipe name far beyond
// the folder name limit, the task failures, and two processes with their own data folders
// sharing one Pictures folder.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "application/batches/batch_csv.hpp"
#include "application/batches/batch_fixture.hpp"
#include "application/workflow_operations/runnable_recipe.hpp"
#include "host_process.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "records/batch.hpp"
#include "records/batch_statistics.hpp"
#include "records/workflow_requests.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

model::RecipeDocument recipe(std::string name = "Line A") { return application::testing::batch_recipe(std::move(name)); }

// The result has no newline: ask() adds the one that ends the request. The two closing braces end
// "args" and the request itself.
std::string start_line(int id, const model::RecipeDocument& r) {
  return R"({"id":)" + std::to_string(id) + R"(,"command":"start_batch","args":{"request":)" +
         records::to_json(model::BatchStartRequest{r}) + "}}";
}

// run_workflow and acknowledge_workflow_operation take the same request, so one builder serves
// both. The operation id goes in unescaped and must hold no quote or backslash. The three closing
// braces end "request", "args" and the line.
std::string run_line(int id, std::string_view command, std::string_view operation, const model::RecipeDocument& r) {
  return R"({"id":)" + std::to_string(id) + R"(,"command":")" + std::string(command) +
         R"(","args":{"request":{"operationId":")" + std::string(operation) + R"(","recipe":)" + records::to_json(r) +
         "}}}";
}

// Binary mode keeps each byte, so the comparisons with the CSV exports see their byte order mark.
// A file that cannot be opened reads as an empty string and raises no failure here.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// `args` is spliced in as it stands, so it must already be the text of a JSON object.
std::string line(int id, std::string_view command, std::string_view args = "{}") {
  return R"({"id":)" + std::to_string(id) + R"(,"command":")" + std::string(command) + R"(","args":)" +
         std::string(args) + "}";
}

// Holds one host process at a time over one home folder. The folder outlives start() and finish(),
// so a test can end the process, edit or inspect the files, and start another that finds the same
// state on disk.
class BatchHost : public ::testing::Test {
 public:
  // Puts a recording script named xdg-open in bin_. It appends each argument it is given as a line
  // of its own to opened.txt, so a path with spaces still counts as one line. The single quotes
  // keep spaces in the record's own path from splitting it.
  BatchHost() {
    fs::create_directories(bin_);
    std::ofstream opener(bin_ / "xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened_.string() << "'\n";
    // Closed before a host can run it: the buffered text must be on disk, and Linux can refuse to
    // execute a file that is still open for writing.
    opener.close();
    fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
  }

  HostProcess& start(std::map<std::string, std::string> environment = {}) {
    // bin_ comes first, so a lookup of xdg-open through PATH finds the recorder before a real one.
    // emplace adds the entry only when the caller gave no PATH of its own.
    environment.emplace("PATH", bin_.string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : ""));
    process_.emplace(std::vector<std::string>{"--headless"}, home_.path(), environment);
    return *process_;
  }
  // Strictly one line out and one line back, so a second request is not sent before the first is
  // answered. start() must have run. If the output ends instead, the placeholder text fails the
  // caller's comparison visibly.
  std::string ask(const std::string& text) {
    process_->write(text + "\n");
    return process_->read_line().value_or("<no answer>");
  }
  // The "ok" value, or a failure naming the answer.
  json::Value ok(const std::string& text) {
    const std::string answer = ask(text);
    auto parsed = json::parse(answer);
    EXPECT_TRUE(parsed) << answer;
    // Tells a missing "ok" from one whose value is null: the first gives a null pointer and a test
    // failure, the second is a success such as acknowledge_workflow_operation gives.
    const json::Value* value = parsed ? parsed->as_object().find("ok") : nullptr;
    EXPECT_NE(value, nullptr) << answer;
    return value ? *value : json::Value();
  }
  // The error's code.
  std::string error_code(const std::string& text) {
    const std::string answer = ask(text);
    auto parsed = json::parse(answer);
    const json::Value* error = parsed ? parsed->as_object().find("error") : nullptr;
    // A success, or an error sent as a plain string, comes back as bracketed text holding the
    // whole answer. It equals no expected code, so the failed comparison prints what the host
    // said.
    if (error == nullptr || !error->is_object()) return "<not an error: " + answer + ">";
    return error->as_object().find("code")->as_string();
  }
  // Closing the input is what tells the host to exit, so it comes before the wait; the other way
  // round the wait would have nothing to end it. The exit code must be 0, and the host's error
  // output is shown if it is not.
  void finish() {
    process_->close_input();
    EXPECT_EQ(process_->wait(), 0) << process_->error_output();
    process_.reset();
  }
  // What the opener was given (a quick opener has ended, and written it, before the answer).
  std::vector<std::string> opened(std::size_t expected, int tries = 250) {
    std::vector<std::string> lines;
    for (int tried = 0; tried < tries; ++tried) {
      // Each try reads the file from its start. Without the clear, a single recorded line would
      // count as two on the second try.
      lines.clear();
      std::ifstream in(opened_);
      for (std::string l; std::getline(in, l);) lines.push_back(l);
      if (lines.size() >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
  }
  // The key must be present and hold a string; the pointer from find is used unchecked.
  static std::string text_of(const json::Value& v, std::string_view key) {
    return v.as_object().find(key)->as_string();
  }

  // Declared first because the three paths below are initialised from it, and members are
  // initialised in order of declaration. process_ comes last, so it is destroyed before the folder
  // it works in.
  TempHome home_;
  fs::path bin_ = home_.path() / "bin";
  fs::path opened_ = home_.path() / "opened.txt";
  fs::path batches_ = home_.path() / "Pictures/KESTRUM Studio/Batches";
  std::optional<HostProcess> process_;
};

TEST_F(BatchHost, ABatchIsStartedShownAndEndedAsItsFilesOnDiskSay) {
  start();
  EXPECT_EQ(ask(line(1, "get_batch_workspace")), R"({"id":1,"ok":{"activeBatch":null,"lastBatch":null,"recentBatches":[]}})");
  // Ending when there has never been a Batch is a success with null, not an error. Once one has
  // ended, the same command answers that Batch instead.
  EXPECT_EQ(ask(line(2, "end_batch")), R"({"id":2,"ok":null})");

  json::Value session = ok(start_line(3, recipe("Line A / north")));
  const std::string id = text_of(session, "batchId");
  // The slash and each space become one underscore, so "Line A / north" gives "Line_A___north":
  // three in a row for space, slash, space.
  EXPECT_TRUE(id.find("_Line_A___north_") != std::string::npos) << id;
  const fs::path folder = batches_ / id;
  EXPECT_EQ(text_of(session, "outputFolder"), folder.string());
  EXPECT_EQ(text_of(session, "status"), "active");
  for (const char* file : {"batch_ledger.json", "batch_session.json", "batch_summary.json", "batch_summary.csv",
                           "batch_runs.csv", "batch_tool_results.csv"}) {
    EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
  }
  // While the Batch is active, active_batch.json holds the same session that start_batch answered.
  // Its removal is checked after the end.
  EXPECT_EQ(json::parse(read_text(batches_ / "active_batch.json")).value(), session);

  json::Value workspace = ok(line(4, "get_batch_workspace"));
  EXPECT_EQ(*workspace.as_object().find("activeBatch"), session);
  ASSERT_EQ(workspace.as_object().find("recentBatches")->as_array().size(), 1u);
  EXPECT_EQ(error_code(start_line(5, recipe("Line B"))), "batch_already_active");

  json::Value ended = ok(line(6, "end_batch"));
  EXPECT_EQ(text_of(ended, "status"), "completed");
  EXPECT_FALSE(fs::exists(batches_ / "active_batch.json"));
  EXPECT_EQ(ok(line(7, "end_batch")), ended);  // nothing active: the last Batch
  finish();

  start();  // the next start knows the ended Batch as the last one
  workspace = ok(line(8, "get_batch_workspace"));
  EXPECT_TRUE(workspace.as_object().find("activeBatch")->is_null());
  EXPECT_EQ(*workspace.as_object().find("lastBatch"), ended);
  finish();
}

// Real runs of the Batch's recipe: each acknowledged run is in the ledger once, and the
// statistics, the summary and the three exports are what the ledger gives, before and after
// the end; a run's folder opens from the Batch.
TEST_F(BatchHost, BoundRunsLandInTheStatisticsTheSummaryAndTheExports) {
  start();
  const model::RecipeDocument document = application::testing::runnable_recipe();
  const std::string id = text_of(ok(start_line(1, document)), "batchId");
  const std::vector<std::string> operations{"0f8c2a4e-9b1d-4c3e-8a7f-000000000001",
                                            "0f8c2a4e-9b1d-4c3e-8a7f-000000000002",
                                            "0f8c2a4e-9b1d-4c3e-8a7f-000000000003"};
  // Keeps the answers in the order of the runs. The ledger's list is compared with it as a whole,
  // so a missing, repeated or reordered run fails.
  std::vector<model::WorkflowRunResult> answered;
  for (const std::string& operation : operations) {
    auto result = records::from_borrowed_value<model::WorkflowRunResult>(ok(run_line(2, "run_workflow", operation, document)));
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->active_batch_id, std::optional(id));
    answered.push_back(*result);
    // Each run is acknowledged at once, because an unacknowledged one would make the end_batch
    // below a refusal.
    EXPECT_TRUE(ok(run_line(3, "acknowledge_workflow_operation", operation, document)).is_null());
  }
  // A repeated run of a committed operation answers it again, to be acknowledged again, and
  // adds nothing to the Batch.
  ok(run_line(4, "run_workflow", operations[0], document));
  ok(run_line(4, "acknowledge_workflow_operation", operations[0], document));

  // Takes the session as the host reported it and checks the files against it, once while the
  // Batch is active and once after its end. The ledger is read first and the other files are
  // compared with what it gives. The ASSERT leaves only this lambda, not the test.
  auto check_files = [&](const json::Value& reported) {
    const fs::path folder = batches_ / id;
    auto ledger = records::from_json_slice<model::BatchLedger>(read_text(folder / "batch_ledger.json"));
    ASSERT_TRUE(ledger) << ledger.error().display();
    EXPECT_EQ(ledger->runs, answered);
    EXPECT_EQ(records::to_value(ledger->session), reported);
    model::BatchSessionInfo recomputed = ledger->session;
    // Recomputes the statistics on a copy. If the copy stays equal, the stored figures are the
    // ones that the session's own contents give.
    records::update_batch_statistics(recomputed);
    EXPECT_EQ(recomputed, ledger->session);
    EXPECT_EQ(ledger->session.total_count, 3u);
    EXPECT_EQ(records::from_json_slice<model::BatchSessionInfo>(read_text(folder / "batch_session.json")).value(),
              ledger->session);
    EXPECT_EQ(records::from_json_slice<model::BatchSummaryDocument>(read_text(folder / "batch_summary.json")).value(),
              records::make_batch_summary_document(ledger->session));
    // The CSV builders return their text without the byte order mark, so it is put in front here
    // to match the files.
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(read_text(folder / "batch_summary.csv"), bom + application::build_batch_summary_csv(ledger->session));
    EXPECT_EQ(read_text(folder / "batch_runs.csv"), bom + application::build_batch_runs_csv(*ledger));
    EXPECT_EQ(read_text(folder / "batch_tool_results.csv"),
              bom + application::build_batch_tool_results_csv(*ledger).value());
    for (const auto& run : answered) {
      EXPECT_NE(read_text(folder / "batch_runs.csv").find(run.run_id), std::string::npos) << run.run_id;
    }
  };
  json::Value workspace = ok(line(5, "get_batch_workspace"));
  check_files(*workspace.as_object().find("activeBatch"));
  // An active Batch is also reported as the last one; the two fields differ only in other states,
  // such as before any Batch or after an end.
  EXPECT_EQ(*workspace.as_object().find("lastBatch"), *workspace.as_object().find("activeBatch"));
  EXPECT_EQ(json::parse(read_text(batches_ / "active_batch.json")).value(), *workspace.as_object().find("activeBatch"));

  EXPECT_EQ(ask(line(6, "open_batch_run_output", R"({"batchId":")" + id + R"(","runId":")" + answered[1].run_id + R"("})")),
            R"({"id":6,"ok":null})");
  EXPECT_EQ(opened(1), std::vector<std::string>{answered[1].output_folder});

  json::Value ended = ok(line(7, "end_batch"));
  EXPECT_EQ(text_of(ended, "status"), "completed");
  check_files(ended);
  finish();
}

// A committed run that its caller has not acknowledged yet holds every Batch change back, and
// the refusal changes no Batch file; the acknowledgement releases the end.
TEST_F(BatchHost, AnUnacknowledgedBoundRunHoldsBatchChangesBack) {
  start();
  const model::RecipeDocument document = application::testing::runnable_recipe();
  const std::string id = text_of(ok(start_line(1, document)), "batchId");
  const std::string operation = "0f8c2a4e-9b1d-4c3e-8a7f-0000000000aa";
  ok(run_line(2, "run_workflow", operation, document));
  // Both texts are taken after the run was committed and before the refused commands, so a later
  // difference could come only from the refusals.
  const std::string ledger = read_text(batches_ / id / "batch_ledger.json");
  const std::string marker = read_text(batches_ / "active_batch.json");
  // Holds the error object and one more brace that closes the whole answer. Each check puts its
  // own id in front.
  const std::string blocked = R"({"code":"workflow_operation_blocks_batch_transition","message":"Workflow operation ')" +
                              operation +
                              R"(' still requires outcome reconciliation or caller acknowledgement. The Batch context was left unchanged.","recoverable":true}})";
  EXPECT_EQ(ask(line(3, "end_batch")), R"({"id":3,"error":)" + blocked);
  // The pending operation is reported ahead of the Batch that is already active: with nothing
  // pending, a second start gets batch_already_active.
  EXPECT_EQ(ask(start_line(4, recipe("Line B"))), R"({"id":4,"error":)" + blocked);
  EXPECT_EQ(read_text(batches_ / id / "batch_ledger.json"), ledger);
  EXPECT_EQ(read_text(batches_ / "active_batch.json"), marker);
  int batch_folders = 0;
  // Counts folders only, since active_batch.json lies beside them in the same place.
  for (const auto& entry : fs::directory_iterator(batches_)) batch_folders += entry.is_directory() ? 1 : 0;
  EXPECT_EQ(batch_folders, 1);  // the refused start made none

  ok(run_line(5, "acknowledge_workflow_operation", operation, document));
  json::Value ended = ok(line(6, "end_batch"));
  EXPECT_EQ(text_of(ended, "status"), "completed");
  EXPECT_EQ(ended.as_object().find("totalCount")->as_unsigned(), 1u);
  finish();
}

TEST_F(BatchHost, CameraControlsAreRefusedWhileABatchIsActiveAndTheFrameSourceStaysAsItWas) {
  start();
  // Parsed by hand rather than through ok(), because a frame comes back under "okBase64".
  json::Value frame = json::parse(ask(line(1, "get_preview_frame"))).value();
  const std::string packet = decode_base64(frame.as_object().find("okBase64")->as_string());
  // The evidence id is the 32 characters that follow the first 8 bytes of the decoded packet.
  const std::string evidence = packet.substr(8, 32);
  // The two points are 100 pixels apart (x from 10 to 110 on the same row) and stand for 5 mm,
  // which is 0.05 mm a pixel. The frame size is given as 1280 by 720.
  const std::string calibration = R"({"request":{"evidenceId":")" + evidence +
                                  R"(","point1":{"x":10,"y":10},"point2":{"x":110,"y":10},"realDistanceMillimeters":5,"frameSize":{"width":1280,"height":720},"createdAtMs":1}})";
  const std::string control = R"({"update":{"id":"brightness","value":3}})";
  ok(start_line(2, recipe()));
  EXPECT_EQ(ask(line(3, "set_camera_control", control)),
            R"({"id":3,"error":{"code":"camera_control_batch_active","message":"End the active Batch before changing camera controls.","recoverable":true}})");
  ok(line(4, "calibrate_measurement", calibration));  // the frame is still evidence
  ok(line(5, "end_batch"));
  // Without a Batch the change is tried (and fails without a camera), and the frame goes with it.
  EXPECT_NE(error_code(line(6, "set_camera_control", control)), "camera_control_batch_active");
  // Here any error code will do: the bracketed text would mean that the calibration had still been
  // accepted.
  EXPECT_FALSE(error_code(line(7, "calibrate_measurement", calibration)).starts_with("<not an error"));
  finish();
}

TEST_F(BatchHost, TheOutputCommandsOpenTheFoldersOfListedBatchesAndRunsOnly) {
  start();
  json::Value session = ok(start_line(1, recipe()));
  const std::string id = text_of(session, "batchId");
  ok(line(2, "end_batch"));
  // The host has to be gone before the ledger is edited, so that the next one starts from the
  // edited file.
  finish();

  // A run recorded in the ledger as a Workflow run leaves it, with its folder under WorkflowRuns.
  const fs::path runs = home_.path() / "Pictures/KESTRUM Studio/WorkflowRuns";
  const std::string run_id = "00000000-0000-4000-8000-000000000001";
  // The folder's name is a number, an underscore and the run id. The ledger entry must point to it
  // for the run's output to open.
  const fs::path run_folder = runs / ("1760000000001_" + run_id);
  fs::create_directories(run_folder);
  auto ledger_text = [&](const std::string& output_folder) {
    auto ledger = records::from_json_slice<model::BatchLedger>(read_text(batches_ / id / "batch_ledger.json")).value();
    model::WorkflowRunResult run;
    run.operation_id = run.run_id = run_id;
    run.batch_binding_known = true;
    run.active_batch_id = id;
    run.output_folder = output_folder;
    run.result_json_path = output_folder + "/workflow_run_result.json";
    // The run is entered twice, in full in the ledger's list and as an item in the session's, with
    // the same id and folder in both.
    ledger.runs = {run};
    ledger.session.run_items = {records::make_batch_run_item(run)};
    return records::batch_file_text(ledger, "batch_ledger").value();
  };
  auto put_ledger = [&](const std::string& output_folder) {
    // Opening the stream empties the very file that ledger_text reads, so the new text has to be
    // complete by then. The temporary stream closes at the end of its statement, before the next
    // host starts.
    const std::string text = ledger_text(output_folder);  // before the file is opened for writing
    std::ofstream(batches_ / id / "batch_ledger.json") << text;
  };
  put_ledger(run_folder.string());

  start();
  EXPECT_EQ(ask(line(3, "open_batch_output", R"({"batchId":")" + id + R"("})")), R"({"id":3,"ok":null})");
  // The opener has ended before the answer: the first one's record comes before the second.
  EXPECT_EQ(opened(1), std::vector<std::string>{(batches_ / id).string()});
  EXPECT_EQ(ask(line(4, "open_batch_run_output", R"({"batchId":")" + id + R"(","runId":")" + run_id + R"("})")),
            R"({"id":4,"ok":null})");
  EXPECT_EQ(opened(2), (std::vector<std::string>{(batches_ / id).string(), run_folder.string()}));
  EXPECT_EQ(ask(line(5, "open_batch_run_output", R"({"batchId":")" + id + R"(","runId":"nope"})")),
            R"({"id":5,"error":{"code":"batch_run_not_found","message":"Run 'nope' was not found in batch ')" + id +
                R"('.","recoverable":true}})");
  // Covers an empty id, a real id with a space on either side, a separator, a parent folder, an
  // inner space, a letter outside ASCII and a path that leads back to the Batches folder.
  for (const std::string& bad : std::vector<std::string>{"", " " + id, id + " ", "a/b", "..", "a b", "caf\u00e9", "../Batches"}) {
    SCOPED_TRACE(bad);
    json::Value quoted = json::Value(bad);
    EXPECT_EQ(error_code(line(6, "open_batch_output", R"({"batchId":)" + json::to_compact_text(quoted) + "}")),
              "invalid_batch_id");
    // The run id "x" does not exist either, yet the answer is about the Batch id: that one is
    // checked first.
    EXPECT_EQ(error_code(line(7, "open_batch_run_output",
                              R"({"batchId":)" + json::to_compact_text(quoted) + R"(,"runId":"x"})")),
              "invalid_batch_id");
  }
  // An argument of the wrong type is refused with a plain string instead of an object with a code,
  // so the whole answer is compared rather than error_code().
  EXPECT_EQ(ask(line(8, "open_batch_output", R"({"batchId":5})")),
            R"({"id":8,"error":"invalid args `batchId` for command `open_batch_output`: invalid type: integer `5`, expected a string"})");
  finish();

  // A ledger edited to send the run's folder elsewhere, then a run folder that is a link.
  put_ledger((home_.path() / ("x_" + run_id)).string());
  start();
  EXPECT_EQ(error_code(line(9, "open_batch_run_output", R"({"batchId":")" + id + R"(","runId":")" + run_id + R"("})")),
            "workflow_output_path_invalid");
  finish();
  put_ledger(run_folder.string());
  fs::rename(run_folder, home_.path() / "elsewhere");
  // The ledger's path is the right one again and leads to an existing folder, but through a link,
  // and that alone must be enough for the refusal.
  fs::create_directory_symlink(home_.path() / "elsewhere", run_folder);
  start();
  EXPECT_EQ(error_code(line(10, "open_batch_run_output", R"({"batchId":")" + id + R"(","runId":")" + run_id + R"("})")),
            "output_folder_not_found");
  finish();
  // Asks for a third line that must not come, so it waits out all 25 tries, about half a second,
  // to give a late opener time to write.
  EXPECT_EQ(opened(3, 25).size(), 2u);  // nothing else was opened
}

// A Batch keeps to the frame source of its last run. After a restart (the built-in scene is
// the source again) or a change of source, its run is refused before anything runs: nothing
// is added to the ledger, its projections, the run folders or the operations. Connected again,
// the camera's runs go on in the Batch.
TEST_F(BatchHost, ABatchRunOnAnotherFrameSourceIsRefusedAndAddsNothing) {
  const fs::path frames = home_.path() / "frames";
  fs::create_directories(frames);
  // Two plain frames in binary PPM, with every byte 90 in the first and 130 in the second. Each
  // holds 1280 × 720 × 3 = 2,764,800 bytes after its header, as the header promises.
  for (int k = 0; k < 2; ++k) {
    std::ofstream out(frames / ("frame" + std::to_string(k) + ".ppm"), std::ios::binary);
    out << "P6\n1280 720\n255\n" << std::string(1280 * 720 * 3, static_cast<char>(90 + 40 * k));
  }
  const std::map<std::string, std::string> camera{{"KESTRUM_CAMERA_BACKEND", "fake:" + frames.string()}};
  auto connect = [&] {
    const std::string id = text_of(ok(line(10, "list_cameras")).as_array().at(0), "id");
    ok(line(11, "start_camera",
            R"({"request":{"cameraId":")" + id + R"(","width":1280,"height":720,"fps":30,"sourceFormat":"YUYV"}})"));
    // An answer to start_camera does not yet mean that a frame has arrived, so this polls for up
    // to about 4 seconds (200 × 20 ms).
    for (int tried = 0; tried < 200; ++tried) {
      if (ask(line(12, "get_preview_frame")).find("okBase64") != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the camera gave no frame";
  };
  const model::RecipeDocument document = application::testing::runnable_recipe();
  const std::string first = "0f8c2a4e-9b1d-4c3e-8a7f-0000000000c1";
  const std::string second = "0f8c2a4e-9b1d-4c3e-8a7f-0000000000c2";
  const fs::path runs = home_.path() / "Pictures/KESTRUM Studio/WorkflowRuns";

  start(camera);
  // The Batch starts before the camera is connected and the first run is still accepted on the
  // camera: the run, not the start, ties the Batch to a source.
  const std::string id = text_of(ok(start_line(1, document)), "batchId");
  connect();
  EXPECT_EQ(text_of(ok(run_line(2, "run_workflow", first, document)), "frameSource"), "Fake camera");
  ok(run_line(3, "acknowledge_workflow_operation", first, document));
  finish();

  const std::string refused =
      R"({"code":"workflow_batch_frame_source_changed","message":"This Batch runs on 'Fake camera'. Connect it again before the next run, or end the Batch.","recoverable":true}})";
  start(camera);  // the Batch is recovered, the source is the synthetic scene again
  // Everything is recorded after the restart, so changes made by the recovery itself are not taken
  // for changes made by the refused run.
  const auto batch_files = tree(batches_);
  const std::string ledger = read_text(batches_ / id / "batch_ledger.json");
  const std::string runs_csv = read_text(batches_ / id / "batch_runs.csv");
  const auto run_files = tree(runs);
  EXPECT_EQ(ask(run_line(4, "run_workflow", second, document)), R"({"id":4,"error":)" + refused);
  EXPECT_EQ(tree(batches_), batch_files);
  EXPECT_EQ(read_text(batches_ / id / "batch_ledger.json"), ledger);
  EXPECT_EQ(read_text(batches_ / id / "batch_runs.csv"), runs_csv);
  EXPECT_EQ(tree(runs), run_files);  // no intent, no run folder, no history entry

  connect();
  EXPECT_EQ(text_of(ok(run_line(5, "run_workflow", second, document)), "activeBatchId"), id);
  ok(run_line(6, "acknowledge_workflow_operation", second, document));
  ok(line(7, "use_synthetic_source"));
  // The same refusal without a restart: the source was changed by command in the running process.
  EXPECT_EQ(error_code(run_line(8, "run_workflow", "0f8c2a4e-9b1d-4c3e-8a7f-0000000000c3", document)),
            "workflow_batch_frame_source_changed");
  // Two runs were accepted on the camera. The two refused attempts are not counted.
  EXPECT_EQ(ok(line(9, "end_batch")).as_object().find("totalCount")->as_unsigned(), 2u);
  finish();
}

TEST_F(BatchHost, ARecipeNameOfTenThousandCharactersGivesAFolderNameWithinTheLimit) {
  start();
  json::Value session = ok(start_line(1, recipe(std::string(10'000, 'n'))));
  const std::string id = text_of(session, "batchId");
  // Only the folder name is shortened; the session keeps all 10,000 characters. Common Linux file
  // systems allow 255 bytes for a name, so the full one could not be created.
  EXPECT_LE(id.size(), 141u);
  EXPECT_TRUE(fs::is_directory(batches_ / id));
  EXPECT_EQ(text_of(session, "recipeName").size(), 10'000u);
  finish();
}

TEST_F(BatchHost, AWorkUnitThatFailsUnexpectedlyAnswersItsCommandsTaskFailure) {
  // Each command has its own code and the start of its own message; the rest of the message, with
  // the injected fault, is the same for them all.
  struct Case {
    const char* command;
    std::string args;
    const char* code;
    const char* prefix;
  };
  const Case cases[] = {
      {"start_batch", R"({"request":)" + records::to_json(model::BatchStartRequest{recipe()}) + "}",
       "batch_start_task_failed", "Batch start stopped unexpectedly: "},
      {"end_batch", "{}", "batch_end_task_failed", "Batch completion stopped unexpectedly: "},
      {"get_batch_workspace", "{}", "batch_workspace_task_failed", "Batch workspace loading stopped unexpectedly: "},
      {"open_batch_output", R"({"batchId":"B1"})", "batch_open_task_failed", "Batch output lookup stopped unexpectedly: "},
      {"open_batch_run_output", R"({"batchId":"B1","runId":"r"})", "batch_run_open_task_failed",
       "Batch run output lookup stopped unexpectedly: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The environment variable names the one command that is to fail, so each case needs a process
    // of its own. finish() then also shows that the host still exits with 0 after the failure.
    start({{"KESTRUM_FAULT_WORK_UNIT", c.command}});
    EXPECT_EQ(ask(line(1, c.command, c.args)), std::string(R"({"id":1,"error":{"code":")") + c.code +
                                                  R"(","message":")" + c.prefix +
                                                  R"(work unit panicked: injected work unit fault","recoverable":false}})");
    finish();
  }
}

TEST_F(BatchHost, TwoProcessesSharingOnePicturesFolderNeverBothOwnItsBatches) {
  // Separate data folders leave the shared home, with its Pictures folder, as the place where the
  // two processes meet.
  const std::map<std::string, std::string> first{{"XDG_DATA_HOME", (home_.path() / "data-a").string()}};
  const std::map<std::string, std::string> second{{"XDG_DATA_HOME", (home_.path() / "data-b").string()}};
  start(first);
  json::Value session = ok(start_line(1, recipe()));
  // A local process, because the fixture holds only one and start() would replace it.
  HostProcess other({"--headless"}, home_.path(), second);
  auto other_ask = [&](const std::string& text) {
    other.write(text + "\n");
    return other.read_line().value_or("<no answer>");
  };
  const std::string busy =
      R"({"code":"batch_workspace_busy","message":"Another KESTRUM Studio process is using this Batches folder.","recoverable":true}})";
  // Even reading the workspace is refused while the other process owns the folder, not just the
  // commands that change it.
  EXPECT_EQ(other_ask(line(2, "get_batch_workspace")), R"({"id":2,"error":)" + busy);
  EXPECT_EQ(other_ask(start_line(3, recipe("Line B"))), R"({"id":3,"error":)" + busy);
  EXPECT_EQ(other_ask(line(4, "end_batch")), R"({"id":4,"error":)" + busy);
  EXPECT_EQ(other_ask(line(5, "open_batch_output", R"({"batchId":")" + text_of(session, "batchId") + R"("})")),
            R"({"id":5,"error":)" + busy);
  other.close_input();
  EXPECT_EQ(other.wait(), 0);
  finish();

  // The second process alone adopts the first one's active Batch.
  start(second);
  EXPECT_EQ(*ok(line(6, "get_batch_workspace")).as_object().find("activeBatch"), session);
  EXPECT_EQ(error_code(start_line(7, recipe("Line B"))), "batch_already_active");
  ok(line(8, "end_batch"));
  finish();

  // A claim held by a running start elsewhere is not cleared away.
  const fs::path claim = batches_ / "batch_initializing.lock";
  // The lock belongs to this open descriptor and lasts until it is closed. O_CLOEXEC keeps the
  // hosts started below from inheriting it; an inherited copy would hold the lock even after the
  // close here.
  const int held = ::open(claim.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  // What makes the claim a live one is the lock, not the file: after the close the file is still
  // there, and the next start-up may remove it.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  start(first);
  EXPECT_EQ(ask(start_line(9, recipe())),
            R"({"id":9,"error":{"code":"batch_initialization_recovery_failed","message":"Unable to clear abandoned Batch initialization ')" +
                claim.string() + R"(': held by another running process","recoverable":true}})");
  finish();
  ::close(held);
  EXPECT_TRUE(fs::exists(claim));
  start(first);  // once its holder is gone, the next start-up clears it
  ok(start_line(10, recipe()));
  EXPECT_FALSE(fs::exists(claim));
  finish();
}

}  // namespace
}  // namespace kestrum::testing
