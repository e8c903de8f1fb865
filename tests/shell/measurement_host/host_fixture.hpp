// The host tests' child process: kestrum-studio --headless in its own home, with the folder
// camera fed the generated part at 640 × 480 or the synthetic source, one call a line, and
// readers of the answers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "shell/host_answers.hpp"
#include "shell/host_process.hpp"
#include "shell/measurement_host/generated_part.hpp"

namespace kestrum::testing {

namespace fs = std::filesystem;

// Runs the headless host for the measurement tests and turns its answers into values they can
// compare. A test starts it with the folder camera or the synthetic source, sends commands through
// call, and ends with finish. The camera start writes the frames before launching the host and
// returns only after a preview frame has been served. The frame size is shared by the written
// images and the camera request, so the two agree.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

class HostFixture : public ::testing::Test {
 protected:
  // A failed ASSERT leaves only this function, not the test that called it.
  void start_with_camera(std::map<std::string, std::string> environment = {}) {
    fs::path folder = home_.path() / "frames";
    fs::create_directories(folder);
    // The index is also the grey offset: the background is 40, 41 and 42 in the three files, while
    // the edges stay in place.
    for (int k = 0; k < 3; ++k)
      write_scene(folder / ("frame" + std::to_string(k) + ".ppm"), kWidth, kHeight, k);
    // Replaces any backend the caller passed, and must be set before the host is launched.
    environment["KESTRUM_CAMERA_BACKEND"] = "fake:" + folder.string();
    process_.emplace(std::vector<std::string>{"--headless"}, home_.path(), environment);
    json::Value cameras = call("list_cameras", "{}");
    const json::Value* list = ok(cameras);
    ASSERT_NE(list, nullptr) << text(cameras);
    const std::string id = list->as_array().at(0).as_object().find("id")->as_string();
    json::Value started =
        call("start_camera", R"({"request":{"cameraId":")" + id + R"(","width":)" +
                                 std::to_string(kWidth) + R"(,"height":)" +
                                 std::to_string(kHeight) + R"(,"fps":30,"sourceFormat":"YUYV"}})");
    ASSERT_NE(text(started).find(R"("lifecycle":"running")"), std::string::npos) << text(started);
    ASSERT_FALSE(displayed_frame().empty());
  }
  void start_synthetic() { process_.emplace(std::vector<std::string>{"--headless"}, home_.path()); }

  json::Value call(const std::string& command, const std::string& args) {
    return call_headless(*process_, id_, command, args);
  }
  // The evidence identity of a freshly served preview frame (waits for the camera's first frame).
  std::string displayed_frame() {
    // Up to 200 tries with 20 ms between, about four seconds plus the calls themselves. An answer
    // without okBase64 counts as not ready yet.
    for (int attempt = 0; attempt < 200; ++attempt) {
      json::Value frame = call("get_preview_frame", "{}");
      if (const json::Value* bytes = frame.as_object().find("okBase64")) {
        // The identity is the 32 bytes that follow the first 8 of the decoded frame.
        return decode_base64(bytes->as_string()).substr(8, 32);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "no preview frame";
    return {};
  }
  void finish() {
    process_->close_input();
    EXPECT_EQ(process_->wait(), 0) << process_->error_output();
  }
  static const json::Value* ok(const json::Value& answer) {
    return answer.is_object() ? answer.as_object().find("ok") : nullptr;
  }
  static std::string error_code(const json::Value& answer) {
    const json::Value* error = answer.is_object() ? answer.as_object().find("error") : nullptr;
    if (error == nullptr || !error->is_object()) return "<no error: " + text(answer) + ">";
    return error->as_object().find("code")->as_string();
  }
  static const json::Value& at(const json::Value& v, std::string_view key) {
    static const json::Value kNull;
    const json::Value* found = v.is_object() ? v.as_object().find(key) : nullptr;
    EXPECT_NE(found, nullptr) << key << " in " << text(v);
    return found ? *found : kNull;
  }
  // A measured value may parse as a float or as an unsigned integer, so both are accepted.
  // Anything else records a failure and gives NAN, which compares equal to nothing.
  static double number(const json::Value& v) {
    if (v.is_float()) return v.as_float();
    if (v.is_unsigned()) return static_cast<double>(v.as_unsigned());
    ADD_FAILURE() << "not a number: " << text(v);
    return NAN;
  }
  static std::string text(const json::Value& v) { return json::to_compact_text(v); }
  // A JSON literal as the parsed answers print it (keys in byte order).
  static std::string canonical(const std::string& literal) { return text(*json::parse(literal)); }

  // Stands before process_ so that the home is destroyed after the host that uses it.
  TempHome home_;
  std::optional<HostProcess> process_;
  int id_ = 0;
};

}  // namespace kestrum::testing
