// The measurement and ROI commands driven through kestrum-studio --headless: the folder camera
// offers generated, anti-aliased images of known geometry as YUYV, and the scripted calls
// measure them end to end (automatic tools, calibration and manual measurement, edge preview,
// repeatability, ROI evaluation, snapshots), with the refusals and the source-change check.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "shell/measurement_host/generated_part.hpp"
#include "shell/measurement_host/host_fixture.hpp"

namespace kestrum::testing {
namespace {

using MeasurementHostTest = HostFixture;

// Five tools go in and four results come out: the last one is switched off and leaves no result,
// not even an empty one. The results are read in the order of the request, so the table of true
// sizes below must keep that order too.
TEST_F(MeasurementHostTest, AutomaticToolsMeasureTheGeneratedPart) {
  start_with_camera();
  json::Value answer = call("run_auto_measurement", R"({"request":{"runId":"run-7","createdAtMs":1700000000123,"tools":[)" +
                                                        kWidthTool + "," + kHeightTool + "," + kCircleTool + "," +
                                                        kRectangleTool + "," +
                                                        tool_json("off", "width", rect_json(0, 0, 50, 50), false) +
                                                        R"(],"calibration":null}})");
  const json::Value* result = ok(answer);
  ASSERT_NE(result, nullptr) << text(answer);
  EXPECT_EQ(at(*result, "runId").as_string(), "run-7");
  // A millisecond time does not fit in 32 bits, so a narrowing on the way through the host would
  // show here.
  EXPECT_EQ(at(*result, "createdAtMs").as_unsigned(), 1700000000123u);
  EXPECT_EQ(text(at(*result, "frameSize")), canonical(R"({"width":640,"height":480})"));
  EXPECT_EQ(at(*result, "toolCount").as_unsigned(), 4u);
  const auto& tools = at(*result, "results").as_array();
  // The loop below indexes the table of true sizes by result, so a wrong count has to end the test
  // before that.
  ASSERT_EQ(tools.size(), 4u);
  struct Expected {
    const char* label;
    double truth;
    double bound;
  };
  // One row for each tool and one entry for each value it answers; the rectangle answers two. The
  // true sizes come from the geometry the image was drawn with, in pixels. The bound is half a
  // pixel for the two bar tools and 1.5 pixels for the ring and the rectangle.
  const std::vector<std::vector<Expected>> expected{
      {{"Width", kBarRight - kBarLeft, 0.5}},
      {{"Height", kBarBottom - kBarTop, 0.5}},
      {{"Diameter", 2 * kRingOuter, 1.5}},
      {{"Width", kRectRight - kRectLeft, 1.5}, {"Height", kRectBottom - kRectTop, 1.5}},
  };
  for (std::size_t i = 0; i < tools.size(); ++i) {
    SCOPED_TRACE(text(at(tools[i], "toolId")));
    EXPECT_EQ(at(tools[i], "status").as_string(), "measured");
    EXPECT_EQ(at(tools[i], "message").as_string(), "Tolerance is not configured.");
    const auto& values = at(tools[i], "values").as_array();
    // Checked before the inner loop, which would otherwise read past the end of the row if a tool
    // answered an extra value.
    ASSERT_EQ(values.size(), expected[i].size()) << text(tools[i]);
    for (std::size_t k = 0; k < values.size(); ++k) {
      EXPECT_EQ(at(values[k], "label").as_string(), expected[i][k].label);
      EXPECT_EQ(at(values[k], "unit").as_string(), "px");
      EXPECT_NEAR(number(at(values[k], "pixels")), expected[i][k].truth, expected[i][k].bound);
    }
  }

  // A calibration of this frame size turns pixels into millimetres; one of another size is
  // not used, and the tools answer pixels.
  auto calibrated_width = [&](const std::string& size) {
    // Only the frame size differs between calls. The calibration agrees with itself: 10 mm over
    // 100 px is 0.1 mm for each pixel.
    json::Value run = call("run_auto_measurement",
                           R"({"request":{"runId":"cal","createdAtMs":2,"tools":[)" + kWidthTool +
                               R"(],"calibration":{"point1":{"x":0,"y":0},"point2":{"x":100,"y":0},"millimetersPerPixel":0.1,"realDistanceMillimeters":10,"pixelDistance":100,"frameSize":)" +
                               size + R"(,"createdAtMs":1}}})");
    // The lambda returns a value, and gtest's ASSERT macros need a void function, so a failed call
    // is recorded here and an empty value is handed back.
    EXPECT_NE(ok(run), nullptr) << text(run);
    return ok(run) ? at(at(*ok(run), "results").as_array().at(0), "values").as_array().at(0) : json::Value();
  };
  const json::Value millimetres = calibrated_width(R"({"width":640,"height":480})");
  EXPECT_EQ(at(millimetres, "unit").as_string(), "mm");
  // The bound is the half pixel allowed for the width above, scaled by the same 0.1 mm for each
  // pixel.
  EXPECT_NEAR(number(at(millimetres, "value")), (kBarRight - kBarLeft) * 0.1, 0.05);
  EXPECT_EQ(at(calibrated_width(R"({"width":1920,"height":1080})"), "unit").as_string(), "px");
  finish();
}

TEST_F(MeasurementHostTest, CalibrationThenManualMeasurementInMillimetres) {
  start_with_camera();
  // The evidence id names the frozen frame that the calibration and the measurements refer to. It
  // is kept for the whole test, because the last part comes back to it after newer frames have
  // been shown.
  const std::string evidence = displayed_frame();
  const std::string frame_size = R"({"width":640,"height":480})";
  json::Value calibrated = call("calibrate_measurement", R"({"request":{"evidenceId":")" + evidence +
                                                             R"(","point1":{"x":100,"y":400},"point2":{"x":300,"y":400},"realDistanceMillimeters":20,"frameSize":)" +
                                                             frame_size + R"(,"createdAtMs":5}})");
  const json::Value* calibration = ok(calibrated);
  ASSERT_NE(calibration, nullptr) << text(calibrated);
  // The points lie on one row, 300 - 100 = 200 px apart, and stand for 20 mm, which gives 20 / 200
  // = 0.1.
  EXPECT_DOUBLE_EQ(number(at(*calibration, "millimetersPerPixel")), 0.1);

  // Hands the calibration back just as the host answered it, so the answer of one command must be
  // readable as the argument of the other. The evidence id and the frame size are parameters
  // because the calls below vary them or reuse them.
  auto measure = [&](const std::string& id, const std::string& evidence_id, const std::string& size) {
    return call("evaluate_manual_measurement",
                R"({"request":{"evidenceId":")" + evidence_id + R"(","definition":{"id":")" + id +
                    R"(","label":"Slot","geometry":{"type":"line","point1":{"x":100,"y":420},"point2":{"x":250,"y":420}}},"calibration":)" +
                    text(*calibration) + R"(,"frameSize":)" + size + "}}");
  };
  json::Value measured = measure("m1", evidence, frame_size);
  const json::Value* result = ok(measured);
  ASSERT_NE(result, nullptr) << text(measured);
  // The line runs from x 100 to x 250 on one row: 150 px, and at 0.1 mm for each pixel 15 mm. The
  // length is a floating-point product, hence the small tolerance on the next check.
  EXPECT_DOUBLE_EQ(number(at(at(*result, "metrics"), "pixelDistance")), 150.0);
  EXPECT_NEAR(number(at(at(*result, "metrics"), "lengthMillimeters")), 15.0, 1e-9);
  EXPECT_EQ(at(*result, "evidenceId").as_string(), evidence);
  EXPECT_EQ(at(*result, "frameSource").as_string().empty(), false);
  // Only the length is known in advance. The value itself is compared further down with that of a
  // second measurement on the same evidence.
  EXPECT_EQ(at(*result, "frameHash").as_string().size(), 64u);

  // An angle needs no calibration, so the size check of the frozen frame decides.
  json::Value mismatch = call("evaluate_manual_measurement",
                              R"({"request":{"evidenceId":")" + evidence +
                                  R"(","definition":{"id":"a1","label":"Corner","geometry":{"type":"angle","pointA":{"x":10,"y":10},"vertex":{"x":50,"y":50},"pointC":{"x":90,"y":10}}},"calibration":null,"frameSize":{"width":1920,"height":1080}}})");
  // The whole error object is compared, so a change to the code, the wording or the recoverable
  // flag fails here.
  EXPECT_EQ(text(at(mismatch, "error")),
            canonical(R"({"code":"measurement_frame_mismatch","message":"The manual measurement frame size does not match the frozen preview evidence.","recoverable":true})"));

  // A frame that was only displayed expires after eight newer ones; a measured one stays.
  const std::string unused = displayed_frame();
  for (int k = 0; k < 8; ++k) displayed_frame();
  EXPECT_EQ(error_code(measure("m3", unused, frame_size)), "preview_evidence_expired");
  json::Value again = measure("m4", evidence, frame_size);
  ASSERT_NE(ok(again), nullptr) << text(again);
  // Equal hashes show that the second measurement was made on the same frozen frame and not on a
  // newer one.
  EXPECT_EQ(at(*ok(again), "frameHash").as_string(), at(*result, "frameHash").as_string());
  // A made-up id gets another code than one that was valid and ran out, so a caller can tell the
  // two apart.
  EXPECT_EQ(error_code(measure("m5", std::string(32, 'A'), frame_size)), "preview_evidence_invalid");
  finish();
}

TEST_F(MeasurementHostTest, EdgePreviewOfAToolAndOfOneWithoutASearchRoi) {
  start_with_camera();
  json::Value preview = call("preview_auto_measurement_edge", R"({"request":{"tool":)" + kWidthTool + "}}");
  const json::Value* edges = ok(preview);
  ASSERT_NE(edges, nullptr) << text(preview);
  EXPECT_EQ(at(*edges, "toolId").as_string(), "w");
  EXPECT_GT(at(*edges, "edgePointCount").as_unsigned(), 0u) << text(*edges);

  // The empty last argument leaves the tool without a search ROI. That is answered as a normal
  // result with a message and no edge points, not as an error, so the check looks under "ok".
  json::Value bare = call("preview_auto_measurement_edge", R"({"request":{"tool":)" + tool_json("n", "width", "") + "}}");
  const json::Value* status = ok(bare);
  ASSERT_NE(status, nullptr) << text(bare);
  EXPECT_EQ(at(*status, "message").as_string(), "Search ROI is missing.");
  EXPECT_EQ(at(*status, "edgePointCount").as_unsigned(), 0u);
  finish();
}

TEST_F(MeasurementHostTest, RepeatabilityOverLiveFramesAndThePausedFrame) {
  start_with_camera();
  auto repeat = [&](const std::string& tool, int runs) {
    return call("run_auto_measurement_repeatability",
                R"({"request":{"runId":"rep","createdAtMs":10,"tool":)" + tool + R"(,"calibration":null,"runsRequested":)" +
                    std::to_string(runs) + "}}");
  };
  json::Value live = repeat(kWidthTool, 3);
  const json::Value* result = ok(live);
  ASSERT_NE(result, nullptr) << text(live);
  const json::Value& summary = at(*result, "summary");
  EXPECT_EQ(at(summary, "source").as_string(), "Live frames");
  EXPECT_EQ(at(summary, "runsCompleted").as_unsigned(), 3u);
  EXPECT_EQ(at(*result, "runId").as_string(), "rep");
  EXPECT_EQ(text(at(*result, "frameSize")), canonical(R"({"width":640,"height":480})"));

  // With the preview stopped there are no new frames to wait for, so the next call repeats its
  // runs on the current one and says so in its source text.
  ASSERT_NE(ok(call("set_preview_running", R"({"running":false})")), nullptr);
  json::Value paused = repeat(kWidthTool, 4);
  ASSERT_NE(ok(paused), nullptr) << text(paused);
  const json::Value& still = at(*ok(paused), "summary");
  EXPECT_EQ(at(still, "source").as_string(), "Current frame fallback");
  EXPECT_EQ(at(still, "validRuns").as_unsigned(), 4u);
  // Exact equality is right here: the same pixels measured four times must give the same number,
  // so the spread is zero and not merely small.
  EXPECT_EQ(number(at(still, "range")), 0.0);
  EXPECT_EQ(at(still, "quality").as_string(), "good");
  EXPECT_EQ(at(still, "message").as_string(), "Repeatability is stable under the current setup.");

  // Both counts are refused by the same code, one for too few runs and one for too many, while 3
  // and 4 were accepted above.
  for (int runs : {1, 11}) EXPECT_EQ(error_code(repeat(kWidthTool, runs)), "repeatability_runs_invalid") << runs;
  // The final false switches the tool off. A full run leaves such a tool out, but here it is the
  // only one, so the request is refused.
  EXPECT_EQ(error_code(repeat(tool_json("w", "width", rect_json(80, 100, 100, 40), false), 3)),
            "repeatability_tool_disabled");
  finish();
}

TEST_F(MeasurementHostTest, RoiEvaluationOnTheCameraAndTheSyntheticSource) {
  start_with_camera();
  const std::string settings = R"("settings":{"minimumBrightness":100,"maximumBrightness":255,"maximumAffectedPercent":5})";
  // The region holds 40 × 40 = 1600 pixels, so the 5 percent limit allows 80 affected ones before
  // the status turns to "ng".
  json::Value camera = call("evaluate_roi", R"({"roi":{"x":110,"y":100,"width":40,"height":40},)" + settings + "}");
  ASSERT_NE(ok(camera), nullptr) << text(camera);
  EXPECT_EQ(at(*ok(camera), "mode").as_string(), "brightness-range");
  EXPECT_EQ(at(*ok(camera), "status").as_string(), "ok");
  // x 600 plus width 81 ends at 681, past the 640 pixels of the camera frame. The region is
  // refused and not cut to fit.
  EXPECT_EQ(error_code(call("evaluate_roi", R"({"roi":{"x":600,"y":0,"width":81,"height":10},)" + settings + "}")),
            "roi_out_of_bounds");

  // Stopping the camera puts the synthetic source in its place. The same command and settings then
  // answer in another mode, which is what the rest of the test checks.
  ASSERT_NE(ok(call("stop_camera", "{}")), nullptr);
  json::Value synthetic = call("evaluate_roi", R"({"roi":{"x":792,"y":327,"width":57,"height":57},)" + settings + "}");
  ASSERT_NE(ok(synthetic), nullptr) << text(synthetic);
  EXPECT_EQ(at(*ok(synthetic), "mode").as_string(), "synthetic-difference");
  // The synthetic picture is the same on each run, so the count can be exact. 2453 of 57 × 57 =
  // 3249 pixels is about 75.5 percent, far over the limit of 5, hence "ng".
  EXPECT_EQ(at(*ok(synthetic), "affectedPixels").as_unsigned(), 2453u);
  EXPECT_EQ(at(*ok(synthetic), "status").as_string(), "ng");
  finish();
}

TEST_F(MeasurementHostTest, QuickCommandsWithoutCalibration) {
  start_synthetic();
  json::Value quality = call("get_calibration_quality", "{}");
  ASSERT_NE(ok(quality), nullptr) << text(quality);
  EXPECT_EQ(at(*ok(quality), "quality").as_string(), "unknown");
  // An explicit null must count the same as a missing calibration: both answer "unknown" and
  // neither is an error.
  json::Value with_null = call("get_calibration_quality", R"({"calibration":null,"currentFrameSize":{"width":640,"height":480}})");
  ASSERT_NE(ok(with_null), nullptr) << text(with_null);
  EXPECT_EQ(at(*ok(with_null), "quality").as_string(), "unknown");
  EXPECT_EQ(text(at(*ok(with_null), "currentFrameSize")), canonical(R"({"width":640,"height":480})"));

  json::Value updated = call("update_rois_for_frame_size",
                             R"({"request":{"rois":[{"id":"a","name":"A","rect":{"x":600,"y":10,"width":100,"height":50},"isAlignmentRoi":false}],"previousFrameSize":null,"newFrameSize":{"width":640,"height":480}}})");
  ASSERT_NE(ok(updated), nullptr) << text(updated);
  EXPECT_EQ(text(at(*ok(updated), "clampedRoiIds")), R"(["a"])");
  // The region spans 600 to 700 on a frame 640 wide, so its width is cut to 40. Its position and
  // height stay, as 10 + 50 = 60 is well within 480. The id in the clamped list tells the caller
  // which region was changed.
  EXPECT_EQ(text(at(at(*ok(updated), "rois").as_array().at(0), "rect")), canonical(R"({"x":600,"y":10,"width":40,"height":50})"));
  finish();
}

TEST_F(MeasurementHostTest, SnapshotIsWrittenUnderThePicturesFolder) {
  start_synthetic();
  json::Value saved = call("save_snapshot", "{}");
  const json::Value* receipt = ok(saved);
  ASSERT_NE(receipt, nullptr) << text(saved);
  const std::string name = at(*receipt, "filename").as_string();
  EXPECT_TRUE(name.starts_with("kestrum-") && name.ends_with("-000000.jpg")) << name;
  // The middle of the name differs from one run to the next, so only its length, 13 characters, is
  // checked.
  EXPECT_EQ(name.size(), std::string("kestrum-").size() + 13 + std::string("-000000.jpg").size()) << name;
  EXPECT_EQ(at(*receipt, "sourceFormat").as_string(), "synthetic-jpeg");
  const fs::path path = at(*receipt, "path").as_string();
  EXPECT_EQ(path.parent_path().filename(), "KESTRUM Studio");
  EXPECT_EQ(path.filename(), name);
  std::ifstream file(path, std::ios::binary);
  // Starts as zeros, so a file that is missing or shorter than two bytes fails the checks below
  // instead of comparing stray memory.
  char magic[2] = {};
  file.read(magic, 2);
  // A JPEG file begins with the bytes FF D8. Where char is signed, 0xFF reads as -1 and would not
  // compare equal without the cast.
  EXPECT_EQ(static_cast<unsigned char>(magic[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(magic[1]), 0xD8);
  finish();
}

TEST_F(MeasurementHostTest, AControlChangeDuringARunAnswersTheSourceChange) {
  start_with_camera({{"KESTRUM_LATCH_WORK_UNIT", "run_auto_measurement"}});
  // Written straight to the process, because call() waits for the answer and the second command
  // has to be sent while this one is still running.
  process_->write(R"({"id":"run","command":"run_auto_measurement","args":{"request":{"runId":"r","createdAtMs":1,"tools":[)" +
                  kWidthTool + R"(]}}})" + "\n");
  bool held = false;
  // Waits up to 500 × 10 ms = 5 s for the host to report on its error output that the run is being
  // held. Without this wait the control change could be handled before the run had begun, and
  // there would be no change to notice.
  for (int k = 0; k < 500 && !held; ++k) {
    held = process_->error_output().find("work unit of run_auto_measurement holds") != std::string::npos;
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(held);
  process_->write(R"({"id":"ctl","command":"set_camera_control","args":{"update":{"id":"software:brightness","value":10}}})"
                  "\n");
  // The two answers may arrive in either order, so they are matched by id. The count is checked
  // first, since looking up a missing id would quietly add an empty entry.
  auto answers = read_answers_by_id(*process_, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_NE(ok(answers["ctl"]), nullptr) << text(answers["ctl"]);
  EXPECT_EQ(text(at(answers["run"], "error")),
            canonical(R"({"code":"frame_source_changed","message":"The camera source or its controls changed while this operation was running. Run it again on the current frame source.","recoverable":true})"));
  finish();
}

TEST_F(MeasurementHostTest, MalformedRequestsAnswerTheInvalidArgsText) {
  start_synthetic();
  struct Case {
    const char* command;
    const char* args;
  };
  // Each row fails while its arguments are read: a key is missing, a value has the wrong type, or
  // a number is out of range. The negative x belongs here too and does not get the out-of-bounds
  // code that a region past the frame edge gets.
  const Case cases[] = {
      {"run_auto_measurement", "{}"},
      {"run_auto_measurement", R"({"request":[]})"},
      {"preview_auto_measurement_edge", R"({"request":{"tool":7}})"},
      {"run_auto_measurement_repeatability", R"({"request":{"runId":"r"}})"},
      {"evaluate_roi", R"({"roi":{"x":1,"y":1,"width":10,"height":10}})"},
      {"evaluate_roi", R"({"roi":{"x":-1,"y":1,"width":10,"height":10},"settings":{"minimumBrightness":0,"maximumBrightness":255,"maximumAffectedPercent":1}})"},
      {"calibrate_measurement", R"({"request":"x"})"},
      {"evaluate_manual_measurement", "{}"},
      {"get_calibration_quality", R"({"calibration":5})"},
      {"update_rois_for_frame_size", R"({"request":{"rois":[]}})"},
  };
  for (const Case& c : cases) {
    json::Value answer = call(c.command, c.args);
    const json::Value* error = answer.as_object().find("error");
    ASSERT_NE(error, nullptr) << c.command << " " << text(answer);
    // Unreadable arguments are answered with a plain string, while a command's own refusals are
    // objects with a code. The type is checked first because as_string() below relies on it.
    ASSERT_TRUE(error->is_string()) << c.command << " " << text(answer);
    EXPECT_TRUE(error->as_string().starts_with("invalid args `")) << error->as_string();
    // Only the opening words and the command's name are fixed; the reason in between may be worded
    // freely.
    EXPECT_NE(error->as_string().find(std::string("for command `") + c.command + "`"), std::string::npos)
        << error->as_string();
  }
  finish();
}

}  // namespace
}  // namespace kestrum::testing
