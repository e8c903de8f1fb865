// The camera service and its capture thread over the scripted camera: start, stop, the
// bounded waits, the failure rules, the panic guards and the control barrier.
#include <gtest/gtest.h>

#include <limits>

#include "camera_fixture.hpp"
#include "platform/clock.hpp"

namespace kestrum::camera_test {
namespace {

using model::CameraLifecycle;

// Exercises CameraService from the caller's side while a FakeScript decides what each backend call
// on the capture thread does. Frames, read errors and empty reads are queued and consumed in
// order, and once the queue is empty the last frame repeats. A blocking read parks the capture
// thread at a known point, which lets a test queue further steps or look at the status without a
// race. Results that the thread produces later are polled with eventually(), and a parked thread
// has to be released before a stop can succeed.
TEST_F(CameraFixture, ListsDevicesAndSortedModes) {
  auto devices = service->list_devices();
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_EQ((*devices)[0].name, "Bench cam");
  auto formats = service->discover_formats("index:0");
  ASSERT_TRUE(formats);
  EXPECT_EQ(formats->size(), 2u);
  EXPECT_EQ(service->discover_formats("nope").error().code, "invalid_camera_id");
}

TEST_F(CameraFixture, StartAnswersTheStatusOfTheFirstFrameOnTheCaptureThread) {
  // One frame is enough for the whole test, since the fake camera goes on repeating it.
  script->push_frame(red());
  auto status = service->start(request_720p());
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(status->lifecycle, CameraLifecycle::Running);
  // The answer is the status at the first frame, so it is exactly 1, whereas latest_frame() below
  // may already be further on.
  EXPECT_EQ(status->sequence, 1u);
  EXPECT_EQ(status->active_camera->name, "Bench cam");
  EXPECT_EQ(status->requested_size, (model::Size{64, 36}));
  EXPECT_EQ(status->negotiated_fps, 30u);
  EXPECT_EQ(status->source_format, "MJPEG");
  EXPECT_FALSE(status->last_error);
  auto frame = service->latest_frame();
  ASSERT_TRUE(frame);
  EXPECT_GE(frame->sequence, 1u);
  EXPECT_EQ((*frame->rgb)[0], 255);

  // Every stream call ran on the named capture thread, never on the caller's.
  for (const auto& call : script->calls()) {
    if (call.operation == "capture_frame") {
      EXPECT_NE(call.thread, std::this_thread::get_id());
      EXPECT_EQ(call.thread_name, application::kCaptureThreadLinuxName);
    }
  }
  EXPECT_EQ(service->discover_formats("index:0").error().code, "camera_in_use");

  auto stopped = service->stop();
  ASSERT_TRUE(stopped);
  // A stop resets the whole status to its default value, including the sequence and the active
  // camera.
  EXPECT_EQ(*stopped, model::CameraStatus{});
  EXPECT_FALSE(service->latest_frame());
  EXPECT_EQ(script->open_streams(), 0);
  EXPECT_EQ(script->count_calls("stop"), 1u);
}

TEST_F(CameraFixture, CaptureTimesAreTheWallTimeOfTheServicesClock) {
  // Static: a capture thread may outlive the service it was started by.
  static platform::FixedClock clock(1'700'000'000'123);
  // Replaces the fixture's service with one that has a fixed clock; backend and script stay the
  // same.
  service = std::make_unique<CameraService>(backend, short_timeouts(), clock);
  script->push_frame(red());
  auto status = service->start(request_720p());
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(status->last_frame_at_ms, 1'700'000'000'123u);
  auto frame = service->latest_frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->captured_at_ms, 1'700'000'000'123u);
}

TEST_F(CameraFixture, StopOnAnIdleServiceClearsAnEarlierError) {
  script->push_open_error(model::CommandError{"camera_open_failed", "Unable to open camera stream: busy"});
  ASSERT_FALSE(service->start(request_720p()));
  // The failed start leaves its error in the status, where it stays until a stop clears it, even
  // though nothing is running.
  EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Error);
  EXPECT_EQ(service->status().last_error, "Unable to open camera stream: busy");
  auto stopped = service->stop();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(*stopped, model::CameraStatus{});
}

TEST_F(CameraFixture, ANegotiatedModeThatDiffersIsRefusedAndNothingStaysOpen) {
  // The camera opens, but at 15 frames per second instead of the 30 asked for. The stream exists
  // by then, so the refusal also has to close it.
  script->push_open_negotiating({64, 36, 15, "MJPEG"});
  auto status = service->start(request_720p());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().code, "camera_format_mismatch");
  EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Error);
  EXPECT_FALSE(service->status().active_camera);
  EXPECT_EQ(script->open_streams(), 0);
}

TEST_F(CameraFixture, FourFailedReadsKeepTheCameraRunningAndAFrameClearsTheError) {
  script->push_frame(red());
  ASSERT_TRUE(service->start(request_720p()));
  script->set_frame_interval(0ms);
  // The queue is empty while the last frame repeats; now script the failures.
  auto blue = camera_backend::solid_fake_frame(64, 36, 0, 0, 255);
  // Parks the thread before the errors are queued, so that it then reads all four in a row with no
  // repeated frame between them to reset the count.
  script->push_blocking_read();
  ASSERT_TRUE(eventually([&] { return script->blocked_reads() == 1; }));
  for (int i = 1; i <= 4; ++i) script->push_read_error("error " + std::to_string(i));
  // Holds the thread right after the fourth error. Without this stop the blue frame would clear
  // the message before the test could see it.
  script->push_blocking_read();
  script->push_frame(blue);
  script->release_blocked_reads();
  // Both conditions are needed: the text shows that error 4 was handled, and the blocked read
  // shows that the thread has not gone on to the blue frame.
  ASSERT_TRUE(eventually([&] {
    return service->status().last_error == "Unable to capture a camera frame: error 4" && script->blocked_reads() == 1;
  }));
  auto status = service->status();
  EXPECT_EQ(status.lifecycle, CameraLifecycle::Running);
  script->release_blocked_reads();
  // The third byte is blue, which is 0 in the red frame, so 255 proves that the new frame was
  // published and not a repeat of the old one.
  ASSERT_TRUE(eventually([&] { return !service->status().last_error && service->latest_frame() &&
                                      (*service->latest_frame()->rgb)[2] == 255; }));
  // The count starts again: four more failures are still not fatal.
  for (int i = 1; i <= 4; ++i) script->push_read_error("again " + std::to_string(i));
  script->push_blocking_read();
  ASSERT_TRUE(eventually([&] {
    return service->status().last_error == "Unable to capture a camera frame: again 4" && script->blocked_reads() == 1;
  }));
  EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Running);
}

TEST_F(CameraFixture, FiveFailedReadsInARowAreFatal) {
  // No frame comes before the errors, so the failure rule decides the start long before the
  // first-frame wait of 5 seconds runs out.
  for (int i = 1; i <= 5; ++i) script->push_read_error("error " + std::to_string(i));
  auto status = service->start(request_720p());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().code, "camera_frame_failed");
  EXPECT_EQ(status.error().message, "Unable to capture a camera frame: error 5");
  const auto after = service->status();
  EXPECT_EQ(after.lifecycle, CameraLifecycle::Error);
  EXPECT_EQ(after.last_error, "Unable to capture a camera frame: error 5");
  EXPECT_FALSE(after.active_camera);
  EXPECT_FALSE(service->latest_frame());
  // The thread stops the stream itself after a fatal error; no stop() was called here.
  EXPECT_EQ(script->count_calls("stop"), 1u);
}

TEST_F(CameraFixture, AReadThatFindsNoFrameYetIsNoFailedRead) {
  // More waits without a frame than the failure rule allows reads to fail, then a frame:
  // the start is decided by the first-frame bound alone, and nothing is reported as an error.
  for (int i = 0; i < 12; ++i) script->push_frame_not_ready();
  script->push_frame(red());
  auto status = service->start(request_720p());
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(status->lifecycle, CameraLifecycle::Running);
  EXPECT_EQ(status->sequence, 1u);
  EXPECT_FALSE(status->last_error);
  // Nor do they count as a fifth failure, or replace the last failure's message.
  for (int i = 1; i <= 4; ++i) script->push_read_error("error " + std::to_string(i));
  // If these counted as failures, the first of them would be number five after the four errors.
  for (int i = 0; i < 6; ++i) script->push_frame_not_ready();
  // Without a blocked read at the end, the repeating red frame would clear the last error before
  // it is checked.
  script->push_blocking_read();
  ASSERT_TRUE(eventually([&] { return script->blocked_reads() == 1; }));
  EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Running);
  EXPECT_EQ(service->status().last_error, "Unable to capture a camera frame: error 4");
}

TEST_F(CameraFixture, ACameraThatNeverHasAFrameTimesOutTheStart) {
  use_timeouts(tight_timeouts());
  // The queue has to outlast the 150 ms wait, as the start must find no frame in that time.
  for (int i = 0; i < 100000; ++i) script->push_frame_not_ready();
  auto status = service->start(request_720p());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().code, "camera_start_timeout");
  // The text is fixed: it says 15 seconds although this service waits only 150 ms.
  EXPECT_EQ(status.error().message, "Camera did not start within 15 seconds: timed out waiting on channel");
  EXPECT_EQ(service->status().last_error, status.error().message);
  // The thread is not stuck in a read here, so it sees the stop and ends in time, unlike after a
  // blocked read.
  EXPECT_TRUE(service->stop());
}

TEST_F(CameraFixture, FatalErrorWhileRunningEndsTheStream) {
  script->push_frame(red());
  ASSERT_TRUE(service->start(request_720p()));
  for (int i = 1; i <= 5; ++i) script->push_read_error("gone " + std::to_string(i));
  ASSERT_TRUE(eventually([&] { return service->status().lifecycle == CameraLifecycle::Error; }));
  EXPECT_EQ(service->status().last_error, "Unable to capture a camera frame: gone 5");
  // The last good frame is dropped with the stream, so no caller goes on working with a stale
  // picture.
  EXPECT_FALSE(service->latest_frame());
  // The failed worker still counts as in use until the next stop.
  EXPECT_EQ(service->discover_formats("index:0").error().code, "camera_in_use");
  ASSERT_TRUE(service->stop());
  EXPECT_TRUE(service->discover_formats("index:0"));
}

TEST_F(CameraFixture, AFirstFrameThatNeverComesTimesOutTheStart) {
  use_timeouts(tight_timeouts());
  // The thread now sits inside the backend, where it can notice neither the timeout nor a stop
  // request.
  script->push_blocking_read();
  auto status = service->start(request_720p());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().code, "camera_start_timeout");
  EXPECT_EQ(status.error().message, "Camera did not start within 15 seconds: timed out waiting on channel");
  // The read was still blocked: the thread could not stop within the bound and stays.
  EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Error);
  EXPECT_EQ(service->status().last_error, status.error().message);
  auto stop = service->stop();
  // The stop gives up after its bound instead of hanging, and the thread remains. Its message
  // names 2 seconds whatever the configured wait is.
  ASSERT_FALSE(stop);
  EXPECT_EQ(stop.error().code, "camera_stop_timeout");
  EXPECT_EQ(stop.error().message, "The camera capture thread did not stop within 2 seconds.");
  EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Stopping);
  // Released late, the thread ends and a later stop succeeds.
  script->push_frame(red());
  script->release_blocked_reads();
  // Each attempt waits at most 150 ms, so the stop is repeated until the thread has really ended.
  ASSERT_TRUE(eventually([&] { return service->stop().has_value(); }));
  EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Idle);
  EXPECT_EQ(script->open_streams(), 0);
}

TEST_F(CameraFixture, AStartThatGaveUpMakesTheLateThreadStopItself) {
  CameraTimeouts timeouts = tight_timeouts();
  // Shortens the stop wait so that the failed start gives up on the thread quickly.
  timeouts.stop = 20ms;
  use_timeouts(timeouts);
  script->push_blocking_read();
  script->push_frame(red());
  ASSERT_EQ(service->start(request_720p()).error().code, "camera_start_timeout");
  script->release_blocked_reads();  // the first frame arrives after the start gave up
  // No stop() is called before this point: the late thread must find out by itself that nobody
  // waits for its first frame, and close the stream.
  ASSERT_TRUE(eventually([&] { return script->open_streams() == 0; }));
  EXPECT_EQ(script->count_calls("stop"), 1u);
  EXPECT_TRUE(service->stop());
}

TEST_F(CameraFixture, ControlsNeedARunningCamera) {
  EXPECT_EQ(service->update_control({"software:mirror", 1}).error().code, "camera_not_running");
  EXPECT_EQ(service->read_controls().error().message, "Connect a camera before reading or changing its controls.");
}

TEST_F(CameraFixture, ReadControlsListsTheSoftwareControlsFirst) {
  camera_backend::BackendControl gain;
  gain.key = {camera_backend::HardwareControlKind::gain, 0};
  gain.name = "Gain";
  gain.value = camera_backend::IntegerRangeControl{0, 100, 10, 1, 10};
  script->set_controls({gain});
  script->push_frame(red());
  ASSERT_TRUE(service->start(request_720p()));
  auto controls = service->read_controls();
  ASSERT_TRUE(controls) << controls.error().message;
  // With "gain" at index 5, the first five places belong to the software controls.
  ASSERT_EQ(controls->size(), 6u);
  EXPECT_EQ((*controls)[0].id, "software:mirror");
  EXPECT_EQ((*controls)[5].id, "gain");

  script->fail_control_reads("Input/output error");
  auto failed = service->read_controls();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "camera_controls_failed");
}

TEST_F(CameraFixture, NoFrameOlderThanAControlChangeIsHandedOut) {
  script->push_frame(red());
  ASSERT_TRUE(service->start(request_720p()));
  ASSERT_TRUE(eventually([&] { return service->status().sequence >= 3; }));
  script->push_blocking_read();
  ASSERT_TRUE(eventually([&] { return script->blocked_reads() == 1; }));
  // The thread is parked, so the sequence cannot move between this line and the control request.
  const std::uint64_t before = service->status().sequence;

  // The reply waits for the blocked read; meanwhile no frame is handed out.
  std::thread change([&] { EXPECT_TRUE(service->update_control({"software:mirror", 1})); });
  ASSERT_TRUE(eventually([&] {
    // The largest value stands for a change in progress. A frame must have a sequence above the
    // barrier to be handed out, and none can exceed this one.
    return service->shared_state()->control_barrier.load() == std::numeric_limits<std::uint64_t>::max();
  }));
  EXPECT_FALSE(service->latest_frame());
  script->release_blocked_reads();
  // The reply has arrived once the thread is joined, so the barrier now holds a real sequence
  // number again.
  change.join();
  EXPECT_GE(service->shared_state()->control_barrier.load(), before);
  ASSERT_TRUE(eventually([&] { return service->latest_frame().has_value(); }));
  // Strictly greater: with a barrier of 7, frame 7 may still show the old setting and frame 8 is
  // the first that is handed out.
  EXPECT_GT(service->latest_frame()->sequence, service->shared_state()->control_barrier.load());
}

TEST_F(CameraFixture, AFailedControlUpdateStillMovesTheBarrier) {
  script->push_frame(red());
  ASSERT_TRUE(service->start(request_720p()));
  auto refused = service->update_control({"software:gamma", 1});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid_camera_control");
  // A barrier left at the largest value after a refused change would withhold all later frames.
  EXPECT_NE(service->shared_state()->control_barrier.load(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Running);
}

TEST_F(CameraFixture, SoftwareControlsChangeThePublishedPixels) {
  script->push_frame(red());
  ASSERT_TRUE(service->start(request_720p()));
  ASSERT_TRUE(service->update_control({"software:saturation", 0}));
  // The barrier hides frames from before the change, so the first one handed out is already grey
  // and its colour need not be polled.
  ASSERT_TRUE(eventually([&] { return service->latest_frame().has_value(); }));
  auto frame = service->latest_frame();
  // Without saturation only the brightness is left. Red weighs 0.299 in it, and 0.299 * 255 = 76.2
  // gives 76 in each channel.
  EXPECT_EQ((*frame->rgb)[0], 76);
  EXPECT_EQ((*frame->rgb)[1], 76);
}

TEST_F(CameraFixture, AControlReplyThatDoesNotComeTimesOut) {
  CameraTimeouts timeouts = short_timeouts();
  // Only the control wait is shortened, so the start keeps its long bound.
  timeouts.control = 150ms;
  use_timeouts(timeouts);
  script->push_frame(red());
  ASSERT_TRUE(service->start(request_720p()));
  script->push_blocking_read();
  ASSERT_TRUE(eventually([&] { return script->blocked_reads() == 1; }));
  // Requests are answered between reads, and the thread is inside one, so no reply can come within
  // 150 ms.
  auto update = service->update_control({"software:flip", 1});
  ASSERT_FALSE(update);
  EXPECT_EQ(update.error().code, "camera_control_timeout");
  EXPECT_EQ(update.error().message, "Timed out while updating the camera control: timed out waiting on channel");
  auto read = service->read_controls();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "Timed out while reading camera controls: timed out waiting on channel");
  script->release_blocked_reads();
  // The late request is still applied.
  ASSERT_TRUE(eventually([&] {
    auto controls = service->read_controls();
    return controls && (*controls)[1].value == 1;
  }));
}

// One backend phase that throws, and the exact message the service must report for it.
struct PanicCase {
  camera_backend::FakePhase phase;
  const char* message;
};

class CameraPanicTest : public CameraFixture, public testing::WithParamInterface<PanicCase> {};

TEST_P(CameraPanicTest, AnExceptionInTheBackendIsReportedWithItsPhase) {
  const auto& c = GetParam();
  using camera_backend::FakePhase;
  // The update case changes "gain", so the camera has to offer that control.
  camera_backend::BackendControl gain;
  gain.key = {camera_backend::HardwareControlKind::gain, 0};
  gain.value = camera_backend::IntegerRangeControl{0, 100, 10, 1, 10};
  script->set_controls({gain});
  script->push_frame(red());
  // A start itself runs these two phases, so they must be set to throw beforehand. The others are
  // armed after a good start, which would otherwise hide where the exception came from.
  const bool before_start = c.phase == FakePhase::open || c.phase == FakePhase::descriptor;
  if (before_start) script->set_throwing(c.phase, true);
  auto started = service->start(request_720p());
  if (before_start) {
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().code, "camera_backend_panicked");
    EXPECT_EQ(started.error().message, c.message);
    EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Error);
    EXPECT_TRUE(service->stop());
    return;
  }
  ASSERT_TRUE(started);
  script->set_throwing(c.phase, true);
  switch (c.phase) {
    // An exception in a control call costs only that request: the caller gets the error and the
    // stream keeps running. One in capture_frame ends the stream.
    case FakePhase::read_controls: {
      auto r = service->read_controls();
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, c.message);
      EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Running);
      break;
    }
    case FakePhase::update_control: {
      auto r = service->update_control({"gain", 5});
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().code, "camera_backend_panicked");
      EXPECT_EQ(r.error().message, c.message);
      EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Running);
      break;
    }
    case FakePhase::capture_frame:
      ASSERT_TRUE(eventually([&] { return service->status().lifecycle == CameraLifecycle::Error; }));
      EXPECT_EQ(service->status().last_error, c.message);
      EXPECT_FALSE(service->latest_frame());
      break;
    case FakePhase::stop: {
      auto stopped = service->stop();
      EXPECT_TRUE(stopped);  // the stop's own panic becomes lastError, then the status resets
      EXPECT_EQ(script->open_streams(), 0);
      break;
    }
    default:
      break;
  }
  // In the stop case this is a second stop, on a service that is already idle, and it must succeed
  // as well.
  EXPECT_TRUE(service->stop());
}

INSTANTIATE_TEST_SUITE_P(
    Phases, CameraPanicTest,
    testing::Values(
        PanicCase{camera_backend::FakePhase::open, "The native camera backend panicked while opening the device."},
        PanicCase{camera_backend::FakePhase::descriptor, "The native camera backend panicked during capture."},
        PanicCase{camera_backend::FakePhase::read_controls,
                  "The native camera backend panicked while enumerating controls."},
        PanicCase{camera_backend::FakePhase::update_control,
                  "The native camera backend panicked while updating a control."},
        PanicCase{camera_backend::FakePhase::capture_frame, "The native camera backend panicked while reading a frame."},
        PanicCase{camera_backend::FakePhase::stop, "The native camera backend panicked while stopping the stream."}));

TEST_F(CameraFixture, AStopPanicIsKeptAsLastErrorUntilTheServiceResets) {
  script->push_frame(red());
  ASSERT_TRUE(service->start(request_720p()));
  script->set_throwing(camera_backend::FakePhase::stop, true);
  // Five failures make the thread close the stream on its own, so no stop() call resets the status
  // and the error stays visible.
  for (int i = 1; i <= 5; ++i) script->push_read_error("x");
  ASSERT_TRUE(eventually([&] { return script->open_streams() == 0; }));
  // The later exception replaces the read error "Unable to capture a camera frame: x".
  EXPECT_EQ(service->status().last_error, "The native camera backend panicked while stopping the stream.");
}

TEST_F(CameraFixture, StartWhileRunningStopsTheOldCameraFirst) {
  script->push_frame(red());
  ASSERT_TRUE(service->start(request_720p()));
  auto again = service->start(request_720p("YUYV"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->source_format, "YUYV");
  // Two opens but one open stream: the first was closed on the way to the second.
  EXPECT_EQ(script->open_streams(), 1);
  EXPECT_EQ(script->count_calls("open"), 2u);
}

TEST_F(CameraFixture, ARestartWhoseOldThreadHangsOpensNothing) {
  use_timeouts(tight_timeouts());
  script->push_frame(red());
  ASSERT_TRUE(service->start(request_720p()));
  script->push_blocking_read();
  ASSERT_TRUE(eventually([&] { return script->blocked_reads() == 1; }));
  auto again = service->start(request_720p("YUYV"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, "camera_stop_timeout");
  // Still the first open only. A second stream must not be opened while the old thread may hold
  // the device.
  EXPECT_EQ(script->count_calls("open"), 1u);
  EXPECT_EQ(service->status().lifecycle, CameraLifecycle::Stopping);
  script->release_blocked_reads();
  ASSERT_TRUE(eventually([&] { return service->stop().has_value(); }));
  EXPECT_EQ(script->open_streams(), 0);
}

TEST_F(CameraFixture, ListingPanicsAreCaughtAtTheService) {
  // Listing needs no start, so no capture thread stands between the backend and the caller; an
  // exception not caught in the service would leave list_devices().
  script->set_throwing(camera_backend::FakePhase::list_devices, true);
  auto listed = service->list_devices();
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().code, "camera_backend_panicked");
}

}  // namespace
}  // namespace kestrum::camera_test
