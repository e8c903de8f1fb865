// The JSON forms of the camera and status records.
#include <gtest/gtest.h>

#include <limits>

#include "application/camera/software_controls.hpp"
#include "json/parse.hpp"
#include "records/camera.hpp"

namespace kestrum::records {
namespace {

// A default-constructed status still writes all eleven members. The unset ones appear as null,
// while sequence is a plain counter and writes 0. The whole text is compared, so a member that is
// added, dropped or moved fails here.
TEST(CameraRecords, AnIdleStatusWritesEveryMemberWithNulls) {
  EXPECT_EQ(write_camera_status_json(model::CameraStatus{}),
            R"({"lifecycle":"idle","activeCamera":null,"requestedSize":null,"requestedFps":null,)"
            R"("negotiatedSize":null,"negotiatedFps":null,"sourceFormat":null,"sequence":0,"lastFrameAtMs":null,)"
            R"("measuredFps":null,"lastError":null})");
}

TEST(CameraRecords, ARunningStatusNestsItsRecords) {
  model::CameraStatus status;
  status.lifecycle = model::CameraLifecycle::Running;
  // The first three initialisers are id, hardware id and name, in that order. An empty hardware id
  // is written as "" and not as null, which is kept for values that are absent.
  status.active_camera = model::CameraDescriptor{"index:0", "", "Cam", "uvcvideo", "v4l2"};
  status.requested_size = model::Size{1280, 720};
  status.sequence = 7;
  status.measured_fps = 29.5;
  const std::string text = write_camera_status_json(status);
  // The fragment spans several members, so it pins their order as well as their values.
  EXPECT_NE(text.find(R"("lifecycle":"running","activeCamera":{"id":"index:0","hardwareId":"","name":"Cam",)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("requestedSize":{"width":1280,"height":720})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("measuredFps":29.5)"), std::string::npos) << text;
}

TEST(CameraRecords, ControlDescriptorsWriteKindsNullReasonsAndLists) {
  auto controls = application::describe_software_controls({});
  const std::string text = write_camera_control_json(controls[0]);
  // The x delimiter is needed because the name ends in `(left/right)"`, and `)"` would close a
  // plain raw string early. Numbers are written as floats even for a boolean control, hence 0.0
  // and 1.0.
  EXPECT_EQ(text,
            R"x({"id":"software:mirror","name":"Horizontal mirror (left/right)","scope":"software",)x"
            R"("valueKind":"boolean","value":0.0,"minimum":0.0,"maximum":1.0,"step":1.0,"bounded":true,)"
            R"("defaultValue":0.0,"readOnly":false,"readOnlyReason":null,"automatic":false,"allowedValues":[]})");
  // The scope is left unset here, so the "hardware" expected below is the descriptor's default.
  model::CameraControlDescriptor hardware;
  hardware.id = "backlight-compensation";
  hardware.value_kind = model::CameraControlValueKind::Boolean;
  hardware.allowed_values = {0, 1};
  hardware.read_only_reason = "Disabled by the camera driver.";
  const std::string hw = write_camera_control_json(hardware);
  EXPECT_NE(hw.find(R"("scope":"hardware","valueKind":"boolean")"), std::string::npos) << hw;
  EXPECT_NE(hw.find(R"("readOnlyReason":"Disabled by the camera driver.")"), std::string::npos) << hw;
  EXPECT_NE(hw.find(R"("allowedValues":[0.0,1.0])"), std::string::npos) << hw;
  // An empty list writes [] and not null.
  EXPECT_EQ(write_camera_controls_json({}), "[]");
}

TEST(CameraRecords, StatusRecordsOfTheSystemAndPreview) {
  EXPECT_EQ(write_system_status_json(model::SystemStatus{"1.0.4"}),
            R"({"appVersion":"1.0.4","frameSource":"synthetic","frameWidth":1280,"frameHeight":720,)"
            R"("targetFps":12,"transport":"binary-ipc"})");
  // The arguments run sequence first, then the running flag, while the JSON puts running first.
  EXPECT_EQ(write_preview_running_json(42, false), R"({"running":false,"lastSequence":42})");
  EXPECT_EQ(write_camera_formats_json({{1280, 720, 30, "MJPEG"}}),
            R"([{"width":1280,"height":720,"fps":30,"sourceFormat":"MJPEG"}])");
}

// The text must be valid JSON, because the value is dereferenced whatever the expectation finds.
// The parsed value ends with this call, so the returned request has to hold its own strings.
std::expected<model::CameraRequest, ReadError> read_request(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return camera_request_from_borrowed_value(*value);
}

TEST(CameraRecords, RequestsDefaultTheirSourceFormatInBothForms) {
  const model::CameraRequest expected{"index:0", 1280, 720, 30, "MJPEG"};
  // Leaving the format out gives MJPEG in the object form, and so does stopping after four
  // elements in the array form.
  EXPECT_EQ(read_request(R"({"cameraId":"index:0","width":1280,"height":720,"fps":30})").value(), expected);
  EXPECT_EQ(read_request(R"(["index:0",1280,720,30])").value(), expected);
  EXPECT_EQ(read_request(R"(["index:0",1280,720,30,"YUYV"])")->source_format, "YUYV");
  struct Case {
    const char* text;
    const char* fragment;
  };
  // An explicit null is not the same as an absent member: absence takes the default, null is a
  // type error. 4294967296 is 2^32, one past the largest unsigned 32-bit number, so it fails on
  // range, as -1 does. The array form is refused both when fps is missing and when a sixth element
  // follows.
  const Case refused[] = {
      {R"({"cameraId":"index:0","width":1280,"height":720,"fps":30,"sourceFormat":null})", "invalid type"},
      {R"({"cameraId":"index:0","width":1280,"height":720,"fps":-1})", "invalid value"},
      {R"({"cameraId":"index:0","width":4294967296,"height":720,"fps":30})", "invalid value"},
      {R"({"cameraId":"index:0","width":1280,"height":720})", "missing field `fps`"},
      {R"(["index:0",1280,720])", "struct CameraRequest with 5 elements"},
      {R"(["index:0",1280,720,30,"MJPEG",1])", "fewer elements in array"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    auto read = read_request(c.text);
    // The assertion has to come before error(), which may be called only on a failed result. It
    // also ends the whole test, so later rows do not run after a miss.
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find(c.fragment), std::string::npos) << read.error().message;
  }
}

TEST(CameraRecords, ControlUpdatesTakeAnyNumberAsAFloat) {
  auto value = json::parse(R"({"id":"software:contrast","value":3})");
  ASSERT_TRUE(value);
  auto update = camera_control_update_from_borrowed_value(*value);
  ASSERT_TRUE(update);
  EXPECT_EQ(update->value, 3.0);
  struct Case {
    const char* text;
    const char* fragment;
  };
  // Nothing is converted to a number: true, "1" and null are all refused. With both members
  // absent, id is the one reported.
  const Case refused[] = {
      {R"({"id":"software:mirror","value":true})", "f64"},
      {R"({"id":"software:mirror","value":"1"})", "f64"},
      {R"({"id":"software:mirror","value":null})", "f64"},
      {R"({})", "missing field `id`"},
      {R"({"id":"software:mirror"})", "missing field `value`"},
      {R"(["software:mirror"])", "struct CameraControlUpdate with 2 elements"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    auto parsed = json::parse(c.text);
    ASSERT_TRUE(parsed);
    auto read = camera_control_update_from_borrowed_value(*parsed);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find(c.fragment), std::string::npos) << read.error().message;
  }
  // With several members missing, the first in declared order is named. The second text lacks both
  // width and fps, and width is reported.
  EXPECT_NE(read_request("{}").error().message.find("missing field `cameraId`"), std::string::npos);
  EXPECT_NE(read_request(R"({"cameraId":"index:0","height":720})").error().message.find("missing field `width`"),
            std::string::npos);
}

}  // namespace
}  // namespace kestrum::records
