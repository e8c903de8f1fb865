// The V4L2 adapter against this machine's devices: listing always works; opening is tried
// only where a capture device exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "camera_backend/v4l2/v4l2_backend.hpp"

namespace kestrum::camera_backend {
namespace {

// Runs the real adapter, partly on the machine's own devices and partly on a made-up device root,
// which gives the same failures on every machine. Listing has to tell a root that cannot be read,
// which is an error, from a root without cameras, which is an empty list. The last test goes the
// full way from listing through formats and opening to a frame, and skips itself where the
// hardware does not allow that.
TEST(V4l2Device, ListsCaptureDevicesOrNone) {
  V4l2Backend backend;
  auto devices = backend.list_devices();
  ASSERT_TRUE(devices) << devices.error().message;
  for (const auto& d : *devices) {
    EXPECT_TRUE(d.id.starts_with("index:"));
    EXPECT_EQ(d.backend, "v4l2");
    // An empty hardware id is allowed; one that is present has a fixed length.
    EXPECT_TRUE(d.hardware_id.empty() || d.hardware_id.size() == 71) << d.hardware_id;
  }
}

TEST(V4l2Device, MissingRootIsAnEnumerationFailureAndTextIdsAreRefused) {
  V4l2Backend backend("/nonexistent-kestrum-device-root");
  auto devices = backend.list_devices();
  ASSERT_FALSE(devices);
  EXPECT_EQ(devices.error().code, "camera_enumeration_failed");
  EXPECT_TRUE(devices.error().message.starts_with("Unable to enumerate V4L2 cameras: "));
  // Only ids of the form index:N can be opened; a device path given as text is refused with the
  // same code as a mode that cannot be had.
  auto text = backend.open({"string:/dev/video0", 640, 480, 30, "MJPEG"});
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().code, "camera_format_failed");
  // The index is well formed, so this attempt reaches the file system, and the system's own error
  // text ends the message.
  auto missing = backend.open({"index:99", 640, 480, 30, "MJPEG"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "Unable to open the selected exact camera mode 640×480 @ 30 FPS MJPEG: No such file or directory");
}

TEST(V4l2Device, NodesThatAreNoCaptureDevicesAreSkippedAndRefused) {
  const auto root = std::filesystem::temp_directory_path() / ("kestrum-v4l2-root-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  // Ordinary files under device-like names: video0 and video12 carry an index, videox and video+1
  // do not. Each temporary stream closes at once, so the files are complete before listing.
  for (const char* name : {"video0", "video12", "videox", "video+1"}) std::ofstream(root / name) << "not a device";
  V4l2Backend backend(root);
  auto devices = backend.list_devices();
  ASSERT_TRUE(devices);
  EXPECT_TRUE(devices->empty());
  // The file exists, so the refusal must be about what the node can do and not about a missing
  // path.
  auto opened = backend.open({"index:0", 640, 480, 30, "YUYV"});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message,
            "Unable to open the selected exact camera mode 640×480 @ 30 FPS YUYV: the device does not capture video");
  auto formats = backend.list_formats("index:12");
  ASSERT_FALSE(formats);
  EXPECT_EQ(formats.error().code, "camera_format_enumeration_failed");
  std::filesystem::remove_all(root);
}

TEST(V4l2Device, OpensTheFirstListedModeAndReadsAFrame) {
  V4l2Backend backend;
  auto devices = backend.list_devices();
  if (!devices || devices->empty()) GTEST_SKIP() << "No V4L2 capture device on this machine; device path not tested.";
  const auto& device = devices->front();
  auto formats = backend.list_formats(device.id);
  ASSERT_TRUE(formats) << formats.error().message;
  if (formats->empty()) GTEST_SKIP() << "The V4L2 device " << device.id << " offers no supported mode.";
  const auto& mode = formats->back();  // the smallest mode
  auto stream = backend.open({device.id, mode.width, mode.height, mode.fps, mode.source_format});
  // Another program may hold the camera. That says nothing about the adapter, so the test is
  // skipped; any other failure to open still fails it.
  if (!stream && stream.error().message.find("busy") != std::string::npos) {
    GTEST_SKIP() << "The V4L2 device " << device.id << " is busy: " << stream.error().message;
  }
  ASSERT_TRUE(stream) << stream.error().message;
  // Starting from an error lets the loop run at least once. It stops at the first good frame and
  // gives up after ten attempts, which tolerates a camera whose first frames are unusable; the
  // last error is then reported.
  std::expected<CapturedFrame, model::CommandError> frame = std::unexpected(model::CommandError{});
  for (int attempt = 0; attempt < 10 && !frame; ++attempt) frame = (*stream)->capture_frame();
  ASSERT_TRUE(frame) << frame.error().message;
  EXPECT_EQ(frame->width, mode.width);
  EXPECT_EQ(frame->rgb->size(), std::size_t{mode.width} * mode.height * 3);
  EXPECT_TRUE((*stream)->read_controls());
}

}  // namespace
}  // namespace kestrum::camera_backend
