// The frame commands in process: the repeatability summary and sample requests, the snapshot
// file name and writer (over the real and the test file systems), and through the dispatcher
// the task-failure answers of each work unit and the refusals that come before any frame is
// taken.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <limits>

#include "app/commands/auto_measurement_commands.hpp"
#include "app/commands/snapshot_commands.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "camera_backend/fake/fake_backend.hpp"
#include "domain/auto_measurement/build_repeatability_summary.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/fault_injecting_file_system.hpp"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;
using model::AutoMeasurementDiagnosticStatus;
using model::AutoMeasurementQualityLevel;
using model::AutoMeasurementToolResult;
using domain::auto_measurement::build_repeatability_summary;

// Exercises the commands at three depths: the summary and request builders on made-up samples, the
// snapshot writer on a real temporary folder and on a modelled disk with injected faults, and
// whole commands sent as JSON through a dispatcher over a fake camera. The summary tests combine
// the samples and the tool built by the two helpers at the top. Both fixtures work in a folder of
// their own, cleared before and after each test. In the dispatcher tests the runtime is shared by
// all calls of one test, so an injected fault has to be taken back before a normal call.
AutoMeasurementToolResult sample(double value, AutoMeasurementQualityLevel level, const char* unit = "px") {
  AutoMeasurementToolResult result;
  result.quality.level = level;
  model::AutoMeasurementValue measured;
  measured.label = "Width";
  measured.pixels = value;
  measured.value = value;
  measured.unit = unit;
  result.values.push_back(measured);
  return result;
}

model::AutoMeasurementTool width_tool() {
  model::AutoMeasurementTool tool;
  tool.id = "w";
  tool.name = "Width";
  tool.tool_type = model::AutoMeasurementToolType::Width;
  tool.enabled = true;
  return tool;
}

TEST(RepeatabilitySummary, GradesTheUsableValuesOnly) {
  using L = AutoMeasurementQualityLevel;
  struct Case {
    const char* name;
    std::vector<AutoMeasurementToolResult> samples;
    std::uint32_t requested;
    AutoMeasurementDiagnosticStatus quality;
    std::uint32_t valid;
    // Empty when fewer than two usable values remain, since a spread needs two; the mean is then
    // absent as well.
    std::optional<double> range;
  };
  // In the second case 90 falls out for its Poor level and 6 for its unit, which leaves 60 and
  // 60.5: two valid runs, a range of 0.5 and the grade Warning. A Fair sample still counts, so the
  // first case keeps all three.
  const Case cases[] = {
      {"equal values", {sample(60, L::Good), sample(60, L::Fair), sample(60, L::Good)}, 3,
       AutoMeasurementDiagnosticStatus::Good, 3, 0.0},
      {"poor and other units dropped, good lowered",
       {sample(60, L::Good), sample(90, L::Poor), sample(60.5, L::Good), sample(6, L::Good, "mm")}, 4,
       AutoMeasurementDiagnosticStatus::Warning, 2, 0.5},
      {"one value is not evaluated", {sample(60, L::Good), sample(61, L::Invalid)}, 2,
       AutoMeasurementDiagnosticStatus::NotEvaluated, 1, std::nullopt},
      {"a wide spread is poor", {sample(60, L::Good), sample(70, L::Good)}, 2, AutoMeasurementDiagnosticStatus::Poor, 2,
       10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto summary = build_repeatability_summary(width_tool(), kLiveFramesSource, c.requested, 99, c.samples);
    EXPECT_EQ(summary.quality, c.quality);
    EXPECT_EQ(summary.valid_runs, c.valid);
    // Completed runs count every sample handed in, usable or not: the second case reports 4
    // completed and only 2 valid.
    EXPECT_EQ(summary.runs_completed, c.samples.size());
    EXPECT_EQ(summary.runs, c.samples.size());
    // Compared without a tolerance, which works because 60.5 - 60 and the other differences here
    // are exact in binary floating point.
    EXPECT_EQ(summary.range, c.range);
    EXPECT_EQ(summary.mean.has_value(), c.range.has_value());
    EXPECT_EQ(summary.std_dev, summary.standard_deviation);
    EXPECT_EQ(summary.unit, "px");
    EXPECT_EQ(summary.source, "Live frames");
    EXPECT_EQ(summary.timestamp_ms, 99u);
    EXPECT_FALSE(summary.width_values);
  }
  // No samples at all is not a failure: a summary still comes back, and its message says that
  // nothing could be evaluated.
  auto none = build_repeatability_summary(width_tool(), kCurrentFrameFallbackSource, 2, 0, {});
  EXPECT_EQ(none.message, "Repeatability could not be evaluated under the current setup.");
}

TEST(RepeatabilitySummary, SampleRequestsNumberTheRunsAndHoldTheClock) {
  model::AutoMeasurementRepeatabilityRequest request;
  request.run_id = "rep";
  // One below the largest 64-bit value, so that the later samples reach the top of the range.
  // Samples 2 and 3 must both answer the maximum; a plain addition would wrap round to a time near
  // zero.
  request.created_at_ms = std::numeric_limits<std::uint64_t>::max() - 1;
  request.tool = width_tool();
  EXPECT_EQ(repeatability_sample_request(request, 1).run_id, "rep-sample-1");
  EXPECT_EQ(repeatability_sample_request(request, 10).run_id, "rep-sample-10");
  EXPECT_EQ(repeatability_sample_request(request, 2).created_at_ms, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(repeatability_sample_request(request, 3).created_at_ms, std::numeric_limits<std::uint64_t>::max());
  ASSERT_EQ(repeatability_sample_request(request, 1).tools.size(), 1u);
}

class SnapshotFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    // Removing the folder first clears what an interrupted run with the same id may have left.
    root_ = fs::temp_directory_path() / ("kestrum-snapshot-" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(SnapshotFileTest, NamesAndWritesWithoutOverwriting) {
  // The sequence is padded with zeros to six digits, so 42 becomes 000042; a longer one such as
  // 12345678 is kept whole, never cut.
  EXPECT_EQ(snapshot_file_name(1700000000123, 42), "kestrum-1700000000123-000042.jpg");
  EXPECT_EQ(snapshot_file_name(5, 12345678), "kestrum-5-12345678.jpg");

  // Neither Pictures nor the snapshot folder exists yet, so the first write also proves that the
  // writer creates missing folders at both levels.
  const fs::path path = root_ / "Pictures" / kSnapshotFolder / snapshot_file_name(1, 7);
  const std::vector<std::uint8_t> first{0xFF, 0xD8, 1, 2, 3};
  ASSERT_TRUE(write_snapshot_file(path, first));
  // The second write has one byte and the first had five; the size check below shows that the
  // refused write left the existing file as it was.
  auto again = write_snapshot_file(path, std::vector<std::uint8_t>{9});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, "snapshot_write_failed");
  EXPECT_TRUE(again.error().message.starts_with("Unable to create snapshot '" + path.string() + "': "));
  EXPECT_TRUE(again.error().recoverable);
  EXPECT_EQ(fs::file_size(path), first.size());

  // A bare file name has no folder part and is refused with a code of its own, instead of being
  // written into the working directory.
  auto bare = write_snapshot_file("kestrum-1-000001.jpg", first);
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().code, "invalid_snapshot_path");

  // An ordinary file stands where the folder should be. The folder step then fails whatever rights
  // the test runs with, which a mere permission change would not ensure for root.
  std::ofstream(root_ / "file") << "x";
  auto blocked = write_snapshot_file(root_ / "file" / "a.jpg", first);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().code, "snapshot_directory_failed");
}

// The writer over the file-system port: each failing step answers its code with the
// system's own description (never the port's "(os error N)"), nothing is flushed, and the
// file is made with mode 0644 whatever the umask allows beyond it.
TEST(SnapshotFileOverThePort, EachFailingStepAnswersTheSystemsDescription) {
  using platform::FsOperation;
  const fs::path folder = "/pictures/" + std::string(kSnapshotFolder);
  const fs::path path = folder / snapshot_file_name(1, 1);
  struct Case {
    const char* name;
    FsOperation operation;
    platform::IoError error;
    const char* code;
    std::string message;
  };
  // The writer's steps in order: make the folder, create the file, write, close. A write that
  // takes no byte has no errno, so its error carries 0 and a fixed text. A failing close is
  // reported as a failed write, because the system may report lost data only at that point.
  const Case cases[] = {
      {"mkdir", FsOperation::mkdir, platform::io_error_from_errno(EACCES), "snapshot_directory_failed",
       "Unable to create snapshot directory '" + folder.string() + "': Permission denied"},
      {"create", FsOperation::create_exclusive, platform::io_error_from_errno(EEXIST), "snapshot_write_failed",
       "Unable to create snapshot '" + path.string() + "': File exists"},
      {"write", FsOperation::write, platform::io_error_from_errno(ENOSPC), "snapshot_write_failed",
       "Unable to write snapshot '" + path.string() + "': No space left on device"},
      {"write of no byte", FsOperation::write, platform::IoError{0, std::string(platform::kWriteZeroMessage)},
       "snapshot_write_failed", "Unable to write snapshot '" + path.string() + "': failed to write whole buffer"},
      {"close", FsOperation::close, platform::io_error_from_errno(EIO), "snapshot_write_failed",
       "Unable to write snapshot '" + path.string() + "': Input/output error"},
  };
  const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new disk and a new fault list, so that no file or fault from one case
    // reaches the next.
    platform::CrashModelFileSystem disk;
    platform::FaultInjectingFileSystem faults(disk);
    faults.add_fault(platform::FaultRule{c.operation, "", 1, platform::FaultAction::fail, c.error});
    auto written = write_snapshot_file(faults, path, jpeg);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, c.code);
    EXPECT_EQ(written.error().message, c.message);
    EXPECT_TRUE(written.error().recoverable);
  }

  platform::CrashModelFileSystem disk;
  // No fault is added to this wrapper; it serves as a log of the operations, which is how the
  // absence of any file or folder flush is shown.
  platform::FaultInjectingFileSystem logged(disk);
  ASSERT_TRUE(write_snapshot_file(logged, path, jpeg));
  EXPECT_EQ(disk.read_file(path).value_or(""), std::string(jpeg.begin(), jpeg.end()));
  EXPECT_TRUE(logged.paths_of(FsOperation::fsync).empty());
  EXPECT_TRUE(logged.paths_of(FsOperation::sync_directory).empty());
  // The file could be read back just above; after the cut it must be gone, which confirms from the
  // disk's side that nothing was flushed.
  disk.power_cut();
  EXPECT_FALSE(disk.stat(path)) << "an unflushed snapshot does not outlive a power cut";
}

TEST_F(SnapshotFileTest, TheFileIsReadableByAllAndWritableByItsOwnerOnly) {
  // With the mask at 0 the mode requested at creation reaches the disk unchanged. Under the common
  // mask 022 a file requested as 0666 would also end up as 0644, and the test could not tell the
  // two apart. The mask belongs to the whole process, so it is put back before the ASSERT, which
  // leaves the test when it fails.
  const mode_t previous = ::umask(0);
  const fs::path path = root_ / "Pictures" / kSnapshotFolder / snapshot_file_name(1, 2);
  auto written = write_snapshot_file(path, std::vector<std::uint8_t>{0xFF, 0xD8});
  ::umask(previous);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));
}

class FrameCommandDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kestrum-frame-commands-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    auto state = AppState::create({root_ / "projects", root_ / "recipes", root_ / "references", root_ / "Batches",
                                   root_ / "WorkflowRuns"},
                                  std::make_shared<camera_backend::FakeBackend>(
                                      std::make_shared<camera_backend::FakeScript>()));
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, where
    // resetting the pointers that are still empty does nothing.
    ASSERT_TRUE(state) << state.error().message;
    state_ = std::move(*state);
    runtime_ = std::make_unique<CommandRuntime>(2, 2);
    ApplicationHandle application;
    // Points the Pictures folder into the test's own root, so that save_snapshot never writes into
    // the user's real one. The lambda reads root_ through the fixture each time it is called.
    application.pictures_dir = [this]() -> std::expected<fs::path, app::FolderUnavailable> {
      return root_ / "Pictures";
    };
    dispatcher_ = std::make_unique<Dispatcher>(*state_, *runtime_, application);
  }
  void TearDown() override {
    // Released in the reverse order of SetUp: the dispatcher was built on the runtime and the
    // state, so it goes before them, and the folder is removed last, once all three are gone.
    dispatcher_.reset();
    runtime_.reset();
    state_.reset();
    fs::remove_all(root_);
  }
  // Turns the dispatcher's callback into a plain return value by waiting on a future.
  std::string call(std::string_view name, std::string_view body) {
    // Shared with the callback, because an answer may still arrive after the wait has given up and
    // this function has returned; the promise must be alive then.
    auto promise = std::make_shared<std::promise<CommandAnswer>>();
    auto future = promise->get_future();
    EXPECT_TRUE(dispatcher_->invoke_handler(name, body, [promise](CommandAnswer a) { promise->set_value(std::move(a)); }));
    // The bound keeps a command that never answers from hanging the whole test program.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return "<no answer>";
    return future.get().body;
  }

  fs::path root_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<CommandRuntime> runtime_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

// A width tool with each setting spelled out but no search ROI, spliced into the request bodies
// below so that they decode and the work unit is reached.
constexpr const char* kTool =
    R"({"id":"w","name":"W","toolType":"width","enabled":true,"searchRoi":null,"edgeSettings":{"threshold":0,"smoothingEnabled":false,"maximumEdgePoints":0,"edgeBandRatio":0,"minimumEdgePointsPerBand":0},"direction":"any","polarity":"any","evaluationMode":"measure-only","tolerance":null,"widthTolerance":null,"heightTolerance":null})";

TEST_F(FrameCommandDispatchTest, AWorkUnitThatStopsAnswersItsCommandsTaskFailure) {
  const std::string tool = kTool;
  struct Case {
    const char* command;
    std::string body;
    const char* code;
    const char* prefix;
  };
  const Case cases[] = {
      {"run_auto_measurement", R"({"request":{"runId":"r","createdAtMs":1,"tools":[)" + tool + "]}}",
       "auto_measurement_task_failed", "The Auto Measurement task stopped unexpectedly: "},
      {"preview_auto_measurement_edge", R"({"request":{"tool":)" + tool + "}}",
       "auto_measurement_edge_preview_task_failed", "The Edge Preview task stopped unexpectedly: "},
      {"run_auto_measurement_repeatability",
       R"({"request":{"runId":"r","createdAtMs":1,"tool":)" + tool + R"(,"runsRequested":2}})",
       "auto_measurement_repeatability_task_failed", "A Repeatability sample stopped unexpectedly: "},
      {"evaluate_roi",
       R"({"roi":{"x":0,"y":0,"width":10,"height":10},"settings":{"minimumBrightness":0,"maximumBrightness":255,"maximumAffectedPercent":1}})",
       "inspection_task_failed", "The inspection task stopped unexpectedly: "},
      {"save_snapshot", "{}", "snapshot_task_failed", "The snapshot writer stopped unexpectedly: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    runtime_->inject_work_unit_fault(c.command);
    const std::string answer = call(c.command, c.body);
    // Only the start and the end of the answer are fixed; between them stands the cause of the
    // stop, whose wording is left open.
    EXPECT_TRUE(answer.starts_with(std::string(R"({"code":")") + c.code + R"(","message":")" + c.prefix)) << answer;
    EXPECT_TRUE(answer.ends_with(R"(","recoverable":false})")) << answer;
    runtime_->inject_work_unit_fault("");
    // The same request goes out again without the fault. Only the task-failure code must be gone:
    // the command may still refuse for another reason, such as the tool's missing ROI.
    EXPECT_TRUE(call(c.command, c.body).find(c.code) == std::string::npos);
  }
  EXPECT_FALSE(fs::exists(root_ / "Pictures" / kSnapshotFolder / snapshot_file_name(0, 0)));
}

// No camera is started in this test, so the commands work on the synthetic 1280 x 720 frame.
TEST_F(FrameCommandDispatchTest, SyntheticSourceAnswers) {
  const std::string run = call("run_auto_measurement",
                               std::string(R"({"request":{"runId":"r","createdAtMs":3,"tools":[]}})"));
  // The whole text can be compared, field order included, because createdAtMs is the 3 that was
  // sent and not a clock reading. An empty tool list is a valid run with zero counts.
  EXPECT_EQ(run,
            R"({"runId":"r","createdAtMs":3,"frameSize":{"width":1280,"height":720},"toolCount":0,"measuredCount":0,"okCount":0,"ngCount":0,"warningCount":0,"errorCount":0,"results":[]})");
  const std::string fine = call(
      "evaluate_roi",
      R"({"roi":{"x":100,"y":100,"width":50,"height":50},"settings":{"minimumBrightness":0,"maximumBrightness":1,"maximumAffectedPercent":0}})");
  EXPECT_NE(fine.find(R"("mode":"synthetic-difference","status":"ok")"), std::string::npos) << fine;
  EXPECT_NE(call("evaluate_roi",
                 R"({"roi":{"x":0,"y":0,"width":4,"height":100},"settings":{"minimumBrightness":0,"maximumBrightness":1,"maximumAffectedPercent":0}})")
                .find(R"("code":"roi_too_small")"),
            std::string::npos);
  const std::string snapshot = call("save_snapshot", "{}");
  EXPECT_NE(snapshot.find(R"("size":{"width":1280,"height":720},"sequence":0,)"), std::string::npos) << snapshot;
  EXPECT_NE(snapshot.find(R"("sourceFormat":"synthetic-jpeg")"), std::string::npos) << snapshot;
}

}  // namespace
}  // namespace kestrum::app
