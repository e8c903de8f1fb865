// The reference commands through kestrum-studio --headless: a capture on the synthetic source
// and inspections of the same frame; a capture in one run with the folder camera and an
// inspection in the next on a moved copy of the scene with a blemish in one ROI; the refusals
// of malformed requests, bad ids, paths, identities and images (a forged 60000 × 60000 header
// among them); and a frame source change while the work unit is held, for both commands.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "base/sha256.hpp"
#include "camera_backend/jpeg/forged_jpeg.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "shell/reference_host/reference_scene.hpp"
#include "shell/host_answers.hpp"
#include "shell/host_process.hpp"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

// Drives the reference commands of a headless host process over its JSON line protocol, on the
// synthetic source and on generated pictures from a folder camera. Each test starts the host in a
// temporary home, sends commands and reads answers, looks at the files under the references folder
// and ends by closing the host's input and checking its exit code. The temporary home lives as
// long as the test, so a reference captured by one process can be inspected by the next. A
// reference travels as JSON text: what a capture answers is pasted into later inspection requests,
// as it is or with one member changed.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The move stays well inside the 40 pixel search range that inspection_request_json asks for, so
// alignment can reach it.
constexpr int kShiftX = 12;
constexpr int kShiftY = -7;

// "blemished" covers x 450 to 569 and y 60 to 159; moved by (12, -7) it covers x 462 to 581 and y
// 53 to 152. The 40 pixel blemish at (490, 75) lies inside both and touches neither of the other
// ROIs.
const std::vector<SceneRoi> kSceneRois{
    {"align", 200, 150, 160, 120, true},
    {"left", 40, 300, 120, 100, false},
    {"blemished", 450, 60, 120, 100, false},
};

// Holds one host process at a time in a home that outlasts it. A test may call start and finish
// repeatedly; what the host stored in the home stays between runs.
class ReferenceHostTest : public ::testing::Test {
 protected:
  // Answers once start-up is done (the first answer comes after it).
  void start(std::map<std::string, std::string> environment = {}) {
    process_.emplace(std::vector<std::string>{"--headless"}, home_.path(), environment);
    // A fatal assertion leaves only this function, so the test body would still go on after a
    // failed start.
    ASSERT_NE(ok(call("get_system_status", "{}")), nullptr);
  }
  // Starts with the folder camera on `frames` and runs it at the scene's size.
  void start_with_camera(const fs::path& frames, std::map<std::string, std::string> environment = {}) {
    // The map is the function's own copy, so setting the camera here does not change what the
    // caller passed.
    environment["KESTRUM_CAMERA_BACKEND"] = "fake:" + frames.string();
    start(environment);
    json::Value cameras = call("list_cameras", "{}");
    ASSERT_NE(ok(cameras), nullptr) << text(cameras);
    const std::string id = ok(cameras)->as_array().at(0).as_object().find("id")->as_string();
    json::Value started = call("start_camera", R"({"request":{"cameraId":")" + id + R"(","width":)" +
                                                   std::to_string(kWidth) + R"(,"height":)" + std::to_string(kHeight) +
                                                   R"(,"fps":30,"sourceFormat":"YUYV"}})");
    // The search is on compact text, which has no space after the colon.
    ASSERT_NE(text(started).find(R"("lifecycle":"running")"), std::string::npos) << text(started);
    // Waits up to 200 × 20 ms, about 4 seconds plus the time of the calls, because a running
    // camera may not have delivered a frame yet.
    for (int attempt = 0; attempt < 200; ++attempt) {
      // A frame comes back under "okBase64" and not under "ok", so the ok helper would miss it.
      if (call("get_preview_frame", "{}").as_object().find("okBase64") != nullptr) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "no camera frame";
  }
  json::Value call(const std::string& command, const std::string& args) {
    return call_headless(*process_, id_, command, args);
  }
  // Closing the input is what ends the host, so it must come before the wait. The error output is
  // read before reset destroys the process object.
  void finish() {
    process_->close_input();
    EXPECT_EQ(process_->wait(), 0) << process_->error_output();
    process_.reset();
  }
  // Points into the answer, so the answer must be kept in a variable for as long as the result is
  // used. Null for an error or for an answer that is no object.
  static const json::Value* ok(const json::Value& answer) {
    return answer.is_object() ? answer.as_object().find("ok") : nullptr;
  }
  // Without an error it returns the whole answer in a marked text, which matches no expected error
  // and shows in the failure message what came instead.
  static std::string error_text(const json::Value& answer) {
    const json::Value* error = answer.is_object() ? answer.as_object().find("error") : nullptr;
    return error ? text(*error) : "<no error: " + text(answer) + ">";
  }
  // A missing key fails the test without stopping it and gives a static null, so the returned
  // reference is valid either way. Otherwise it refers into v, which must outlive it.
  static const json::Value& at(const json::Value& v, std::string_view key) {
    static const json::Value kNull;
    const json::Value* found = v.is_object() ? v.as_object().find(key) : nullptr;
    EXPECT_NE(found, nullptr) << key << " in " << text(v);
    return found ? *found : kNull;
  }
  static std::string text(const json::Value& v) { return json::to_compact_text(v); }
  // The JSON value keeps negative and unsigned integers apart: an offset of -7 is read through
  // as_negative, 12 through as_unsigned.
  static std::int64_t integer(const json::Value& v) {
    return v.is_negative() ? v.as_negative() : static_cast<std::int64_t>(v.as_unsigned());
  }
  // Parsing and writing the expected error sends it through the same writer as the answer, so the
  // two can be compared as strings. The message is pasted in unescaped; a quote or backslash in it
  // would break the JSON.
  static std::string error_json(const std::string& code, const std::string& message) {
    return text(*json::parse(R"({"code":")" + code + R"(","message":")" + message + R"(","recoverable":true})"));
  }
  fs::path references() const { return home_.path() / ".local/share/com.kestrum.studio/references"; }
  // Counts the direct entries only. The iterator throws if the folder is absent, and the held
  // capture test counts before it has captured anything, so the folder must exist once start-up is
  // done.
  std::size_t reference_count() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(references())) ++n;
    return n;
  }
  // Returns the stored asset as compact JSON, ready to be pasted into an inspection request. After
  // a failure it returns an empty object, so that callers can still parse it.
  std::string capture(const std::string& rois = "[]") {
    json::Value answer = call("capture_reference",
                              R"({"request":{"cameraName":"Typed by the page","requestedResolution":"any","rois":)" +
                                  rois + "}}");
    EXPECT_NE(ok(answer), nullptr) << text(answer);
    return ok(answer) ? text(*ok(answer)) : "{}";
  }
  // Holds until the named command's work unit waits for a source change.
  void wait_for_latch(const std::string& command) {
    // Up to 500 × 10 ms, about 5 seconds. The host reports the hold on its error output, and the
    // text searched for must match that message word for word.
    for (int k = 0; k < 500; ++k) {
      if (process_->error_output().find("work unit of " + command + " holds") != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the work unit of " << command << " did not hold";
  }

  // Declared before the process so that it is destroyed after it; the host never outlives its
  // home.
  TempHome home_;
  std::optional<HostProcess> process_;
  int id_ = 0;
};

// Gives an empty string when the file cannot be opened, so a missing file shows up as a failed
// comparison.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ReferenceHostTest, ASyntheticCaptureKeepsTheServedFrameAndInspectsAsOk) {
  start();
  json::Value frame = call("get_preview_frame", "{}");
  ASSERT_NE(frame.as_object().find("okBase64"), nullptr);
  // The decoded answer starts with 40 bytes that are not part of the picture; what follows is the
  // image exactly as served.
  const std::string served = decode_base64(frame.as_object().find("okBase64")->as_string()).substr(40);

  const std::string reference = capture(rois_json({{"a", 100, 100, 200, 150, true}, {"b", 700, 300, 120, 90, false}}));
  json::Value asset = *json::parse(reference);
  // The host records the name of its own source, not the name in the request, while the requested
  // resolution is kept as sent.
  EXPECT_EQ(at(asset, "cameraName").as_string(), "Synthetic camera");
  EXPECT_EQ(at(asset, "requestedResolution").as_string(), "any");
  const std::string id = at(asset, "id").as_string();
  // The stored picture must equal the previewed one byte for byte, so the capture may not encode
  // it again.
  EXPECT_EQ(read_bytes(references() / id / "reference_raw.jpg"), served);
  EXPECT_EQ(at(asset, "rawImageSha256").as_string(), base::sha256_hex(served).value());
  // The metadata on disk and the answer are compared as parsed values, so spacing in the file does
  // not matter.
  EXPECT_EQ(*json::parse(read_bytes(references() / id / "reference_meta.json")), asset);

  std::vector<std::string> contexts;
  for (int i = 0; i < 2; ++i) {
    json::Value result =
        call("inspect_reference",
             "{\"request\":" + inspection_request_json(reference, {{"a", 100, 100, 200, 150, true}, {"b", 700, 300, 120, 90, false}}) + "}");
    ASSERT_NE(ok(result), nullptr) << text(result);
    EXPECT_EQ(at(*ok(result), "decision").as_string(), "ok");
    EXPECT_EQ(at(*ok(result), "referenceId").as_string(), id);
    contexts.push_back(at(*ok(result), "evidenceContextId").as_string());
  }
  // Both inspections see the same picture and reference, yet each must get its own evidence
  // context.
  EXPECT_NE(contexts[0], contexts[1]);
  finish();
}

TEST_F(ReferenceHostTest, AReferenceCapturedInOneRunFindsTheMovedPartAndTheBlemishInTheNext) {
  const auto plane = scene_plane(kWidth, kHeight);
  const fs::path a = home_.path() / "frames-a";
  const fs::path b = home_.path() / "frames-b";
  fs::create_directories(a);
  fs::create_directories(b);
  write_grey_ppm(a / "a.ppm", plane, kWidth, kHeight);
  // The blemish lies inside ROI "blemished" where the move takes it.
  write_grey_ppm(b / "b.ppm", blemished_shift(plane, kWidth, kHeight, kShiftX, kShiftY, 490, 75, 40), kWidth, kHeight);

  start_with_camera(a);
  const std::string reference = capture(rois_json(kSceneRois));
  // The first host must be gone before the next one starts in the same home. The second run has
  // only the stored image and the reference text to work from.
  finish();

  start_with_camera(b);
  json::Value answer = call("inspect_reference", "{\"request\":" + inspection_request_json(reference, kSceneRois) + "}");
  const json::Value* result = ok(answer);
  ASSERT_NE(result, nullptr) << text(answer);
  EXPECT_EQ(at(*result, "alignmentStatus").as_string(), "success");
  // One pixel of error is allowed, so 11 to 13 passes here and -8 to -6 passes for y.
  EXPECT_LE(std::abs(integer(at(*result, "alignmentOffsetX")) - kShiftX), 1) << text(*result);
  EXPECT_LE(std::abs(integer(at(*result, "alignmentOffsetY")) - kShiftY), 1) << text(*result);
  EXPECT_EQ(at(*result, "decision").as_string(), "ng");
  const auto& rois = at(*result, "roiResults").as_array();
  ASSERT_EQ(rois.size(), 3u);
  for (const json::Value& roi : rois) {
    const std::string id = at(roi, "roiId").as_string();
    // "align" and "left" must come out ok although the whole scene moved, which shows that the
    // offset was applied before comparing. Only the dark square may count as a difference.
    EXPECT_EQ(at(roi, "decision").as_string(), id == "blemished" ? "ng" : "ok") << text(roi);
  }
  finish();
}

TEST_F(ReferenceHostTest, BadRequestsAndStoredFilesAnswerTheirCodesAndWriteNothing) {
  start();
  const std::string reference = capture();
  // The real asset is the template for the edited references below, so each one is valid but for
  // the change made to it.
  json::Value asset = *json::parse(reference);
  const std::string id = at(asset, "id").as_string();
  const std::string sha = at(asset, "rawImageSha256").as_string();

  // Malformed requests: the shell's argument error.
  const std::pair<std::string, std::string> malformed[] = {
      {"capture_reference", "{}"},
      {"capture_reference", R"({"request":[]})"},
      {"capture_reference", R"({"request":{"cameraName":"c","requestedResolution":"r"}})"},
      {"inspect_reference", R"({"request":{"reference":5}})"},
      {"inspect_reference", R"({"request":{"reference":{}}})"},
  };
  for (const auto& [command, args] : malformed) {
    json::Value answer = call(command, args);
    const json::Value* error = answer.as_object().find("error");
    ASSERT_NE(error, nullptr) << text(answer);
    // An argument error is a plain string, unlike the refusals further down, which are objects
    // with a code.
    ASSERT_TRUE(error->is_string()) << text(answer);
    EXPECT_TRUE(error->as_string().starts_with(std::string("invalid args `request` for command `") + command + "`"))
        << error->as_string();
  }

  // References planted beside the real one: a raw image that is no JPEG, and one whose
  // header claims 60000 × 60000; each asset carries the file's true identity.
  auto plant = [&](const std::string& name, const std::string& bytes) {
    // The folder takes the planted name, and the id and relative path below are set to match it,
    // so the id and path checks pass.
    fs::create_directories(references() / name);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // host is asked to read them.
    std::ofstream(references() / name / "reference_raw.jpg", std::ios::binary) << bytes;
    json::Value forged = asset;
    auto& object = forged.as_object();
    object.insert_or_assign("id", json::Value(name));
    object.insert_or_assign("rawImageRelativePath", json::Value(name + "/reference_raw.jpg"));
    // Hashing the planted bytes lets the reference pass the identity check, so the refusal has to
    // come from the picture itself.
    object.insert_or_assign("rawImageSha256", json::Value(base::sha256_hex(bytes).value()));
    return text(forged);
  };
  const auto small = gradient_jpeg(32, 32);
  // The file holds the data of a 32 × 32 picture under a header that claims 3.6 billion pixels.
  // The expected answer is the size mismatch, not a decoding failure.
  const auto huge = with_claimed_size(small, 60000, 60000);
  const std::string not_jpeg = plant("reference-garbage", "this is no picture");
  const std::string forged = plant("reference-huge", std::string(huge.begin(), huge.end()));

  // Edits a fresh copy each time, so changes do not add up from case to case. The value is parsed
  // as JSON, so a string must bring its own quotes.
  auto with = [&](const std::string& key, const std::string& value_json) {
    json::Value edited = asset;
    edited.as_object().insert_or_assign(std::string(key), *json::parse(value_json));
    return text(edited);
  };
  const std::string raw_path = references().string() + "/reference-garbage/reference_raw.jpg";
  struct Case {
    const char* name;
    std::string reference;
    std::string rois;
    std::string error;  // exact, or a prefix of the message ending in ": "
  };
  const std::vector<SceneRoi> one{{"a", 10, 10, 50, 50, false}};
  // Each row breaks one thing and expects the answer of the check that guards it. The borrowed
  // image path names a planted file that does exist, so its refusal is not about a missing file.
  // The 60000 × 60000 row fails on picture against metadata, the 1920 × 1080 row on metadata
  // against the current frame. In the last row the ROI ends at 1200 + 100 = 1300, beyond the width
  // of 1280.
  const Case cases[] = {
      {"an id with a dot", with("id", R"("reference.1")"), rois_json(one),
       error_json("reference_id_invalid", "Reference id contains unsupported characters.")},
      {"a path out of the root", with("rawImageRelativePath", R"("../)" + id + R"(/reference_raw.jpg")"), rois_json(one),
       error_json("reference_path_invalid", "Reference asset path must be a non-empty relative path.")},
      {"another reference's image", with("rawImageRelativePath", R"("reference-garbage/reference_raw.jpg")"),
       rois_json(one), error_json("reference_path_invalid", "Reference asset path must be a non-empty relative path.")},
      {"no identity", with("rawImageSha256", R"("")"), rois_json(one),
       error_json("reference_hash_missing", "Reference metadata does not contain a valid SHA-256 content identity.")},
      {"another identity", with("rawImageSha256", "\"" + std::string(64, '0') + "\""), rois_json(one),
       error_json("reference_hash_mismatch", "Reference image bytes do not match the content identity stored in metadata.")},
      {"a raw image that is no JPEG", not_jpeg, rois_json(one),
       R"({"code":"reference_image_invalid","message":"Reference image ')" + raw_path + "' cannot be decoded: "},
      {"a forged 60000 x 60000 header", forged, rois_json(one),
       error_json("reference_frame_mismatch", "Reference image is 60000 × 60000, but metadata expects 1280 × 720.")},
      {"another frame size", with("frameSize", R"({"width":1920,"height":1080})"), rois_json(one),
       error_json("reference_frame_mismatch", "Reference is 1920 × 1080, but the current frame is 1280 × 720.")},
      {"no ROI", reference, "[]", error_json("inspection_roi_missing", "At least one ROI is required for reference inspection.")},
      {"a ROI beyond the frame", reference, rois_json({{"a", 1200, 10, 100, 50, false}}),
       error_json("roi_out_of_bounds", "ROI must stay inside the 1280 × 720 frame.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Alignment is off in every case, so a refusal cannot come from the alignment step.
    json::Value answer = call("inspect_reference", R"({"request":{"reference":)" + c.reference + R"(,"rois":)" + c.rois +
                                                       R"(,"comparison":{"differenceThresholdPercent":2,"pixelThreshold":40,"noiseReductionEnabled":false},)"
                                                       R"("alignment":{"enabled":false,"alignmentRoiId":null,"maximumSearchRangePixels":40,"minimumScore":0.5,"localRefinementEnabled":false,"localSearchRangePixels":0,"minimumLocalMatchScore":0.5}}})");
    // An expected text ending in ": " stops where the decoder's own wording begins, so only the
    // part before it is compared.
    if (c.error.ends_with(": ")) {
      EXPECT_TRUE(error_text(answer).starts_with(c.error)) << error_text(answer);
    } else {
      EXPECT_EQ(error_text(answer), c.error);
    }
  }

  // Captures refused for their ROIs write no folder.
  const std::size_t before = reference_count();
  // Both rectangles miss by a single pixel: 1276 + 5 = 1281 passes the width of 1280, and a height
  // of 4 is one below the minimum of 5.
  const std::pair<std::string, std::string> refused[] = {
      {rois_json({{"a", 1276, 0, 5, 5, false}}), error_json("roi_out_of_bounds", "ROI must stay inside the 1280 × 720 frame.")},
      {rois_json({{"a", 0, 0, 5, 4, false}}), error_json("roi_too_small", "ROI must be at least 5 × 5 pixels.")},
  };
  for (const auto& [rois, error] : refused) {
    EXPECT_EQ(error_text(call("capture_reference", R"({"request":{"cameraName":"","requestedResolution":"","rois":)" + rois + "}}")),
              error);
  }
  EXPECT_EQ(reference_count(), before);
  finish();
}

TEST_F(ReferenceHostTest, ASourceChangeWhileTheWorkIsHeldRefusesBothCommands) {
  struct Case {
    const char* command;
    std::string error;
  };
  const Case cases[] = {
      {"capture_reference", error_json("frame_source_changed", "The frame source changed before the reference could be committed.")},
      {"inspect_reference", error_json("frame_source_changed", "The camera source or its controls changed while this operation was running. Run it again on the current frame source.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The latch names one command, so the start-up call and other commands run through. Each case
    // needs its own process because the setting is given in the environment.
    start({{"KESTRUM_LATCH_WORK_UNIT", c.command}});
    // The capture case must not capture here: the latch would hold that call too, with nothing to
    // release it. The empty string also selects the request built below.
    const std::string reference = c.command == std::string("inspect_reference") ? capture() : "";
    const std::size_t before = reference_count();
    const std::string args =
        reference.empty() ? R"({"request":{"cameraName":"","requestedResolution":"","rois":[]}})"
                          : "{\"request\":" + inspection_request_json(reference, {{"a", 10, 10, 50, 50, false}}, false) + "}";
    // Written directly because call waits for its answer, and this command gives none until the
    // source changes.
    process_->write(std::string(R"({"id":"held","command":")") + c.command + R"(","args":)" + args + "}\n");
    // The switch may only be sent once the work has begun; sent earlier, it would precede the
    // operation and there would be nothing to refuse.
    wait_for_latch(c.command);
    // The host is already on the synthetic source, so choosing it again must count as a source
    // change as well.
    process_->write(R"({"id":"switch","command":"use_synthetic_source","args":{}})" "\n");
    // The answers are collected by id, since their order is not part of the test.
    auto answers = read_answers_by_id(*process_, 2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(ok(answers["switch"]), nullptr) << text(answers["switch"]);
    EXPECT_EQ(error_text(answers["held"]), c.error);
    // The refused capture must leave nothing behind; for the inspection the count already includes
    // the reference captured above.
    EXPECT_EQ(reference_count(), before) << "a reference folder was written";
    finish();
  }
}

}  // namespace
}  // namespace kestrum::testing
