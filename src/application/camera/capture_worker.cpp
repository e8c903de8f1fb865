// The capture thread: opens the exact mode, reads frames, applies the software controls,
// publishes each frame with the status, measures the rate and answers control requests
// between frames. Every backend call runs inside a guard that turns an exception into a
// "camera_backend_panicked" error naming the phase; no failure leaves this thread.
#include <pthread.h>

#include <chrono>
#include <limits>

#include "application/camera/camera_service.hpp"
#include "application/camera/software_controls.hpp"

namespace kestrum::application {
namespace {

using camera_backend::CapturedFrame;
using camera_backend::CameraStream;

constexpr const char* kPanicOpen = "The native camera backend panicked while opening the device.";
constexpr const char* kPanicReadControls = "The native camera backend panicked while enumerating controls.";
constexpr const char* kPanicUpdateControl = "The native camera backend panicked while updating a control.";
constexpr const char* kPanicCapture = "The native camera backend panicked while reading a frame.";
constexpr const char* kPanicStop = "The native camera backend panicked while stopping the stream.";
constexpr const char* kPanicCaptureLoop = "The native camera backend panicked during capture.";
// Only failures in a row count: four failed reads followed by a published frame start the count
// over, and a fifth without a frame between ends the capture.
constexpr int kFatalConsecutiveFailures = 5;

// Fn must return a std::expected with model::CommandError as its error. Its result passes through
// unchanged, and a throw becomes such an error, so one check covers both.
template <typename Fn>
auto guarded(const char* message, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (...) {
    return std::unexpected(model::CommandError{"camera_backend_panicked", message});
  }
}

// One capture run: the open stream, the software control state and the rate window. The status
// mutex and the frame mutex are taken one after the other here, never nested, so no lock order
// between them arises.
class CaptureLoop {
 public:
  explicit CaptureLoop(CaptureContext& context) : c_(context) {}

  void run() {
    auto opened = guarded(kPanicOpen, [&] { return c_.backend->open(c_.request); });
    if (!opened) {
      fail_with_status(opened.error());
      return;
    }
    stream_ = std::move(*opened);
    announce_mode();
    // The rate window starts after the device is open, so the time spent opening does not lower
    // the first measured rate.
    window_start_ = c_.clock->steady_now();
    window_count_ = 0;
    failures_ = 0;
    controls_ = SoftwareControls{};

    while (!c_.stop->load()) {
      // Requests are answered before each read, also after a failed one, because every continue
      // returns here. A request therefore waits for the read in progress, plus the retry pause if
      // that read fails.
      serve_requests();
      auto captured = guarded(kPanicCapture, [&] { return stream_->capture_frame(); });
      if (!captured) {
        // Not ready is no failure: it neither counts nor pauses, and the loop goes on to check the
        // stop flag and the requests again.
        if (camera_backend::is_frame_not_ready(captured.error())) continue;
        // An exception ends the capture at once, while an error the backend returns is retried up
        // to the limit.
        if (captured.error().code == "camera_backend_panicked") {
          fatal(captured.error());
          break;
        }
        bool is_fatal = false;
        {
          std::lock_guard lock(c_.shared->status_mutex);
          // Readers see the text from the first failure on, with the lifecycle unchanged; the next
          // published frame clears it.
          c_.shared->status.last_error = captured.error().message;
          is_fatal = ++failures_ >= kFatalConsecutiveFailures;
        }
        if (is_fatal) {
          fatal(captured.error());
          break;
        }
        std::this_thread::sleep_for(c_.timeouts.retry_pause);
        continue;
      }
      auto adjusted = adjust(std::move(*captured));
      if (!adjusted) {
        fatal(adjusted.error());
        break;
      }
      publish(std::move(*adjusted));
    }
    finish();
  }

  // The outer guard: an exception escaped somewhere outside the guarded calls.
  void on_escaped_panic() {
    // Unwinding has released the locks held where the exception arose, so both mutexes can be
    // taken again here.
    const model::CommandError error{"camera_backend_panicked", kPanicCaptureLoop};
    c_.shared->clear_frame();
    std::lock_guard lock(c_.shared->status_mutex);
    set_error_status(error);
    if (c_.startup) (void)c_.startup.try_send(std::unexpected(error));
  }

 private:
  void set_error_status(const model::CommandError& error) {
    c_.shared->status.lifecycle = model::CameraLifecycle::Error;
    c_.shared->status.active_camera.reset();
    c_.shared->status.last_error = error.message;
  }

  // Open failed: no stream to stop.
  void fail_with_status(const model::CommandError& error) {
    std::lock_guard lock(c_.shared->status_mutex);
    set_error_status(error);
    if (c_.startup) {
      (void)c_.startup.try_send(std::unexpected(error));
      c_.startup.reset();
    }
  }

  void announce_mode() {
    // The stream is asked before the lock is taken, so a slow backend call does not hold up
    // readers of the status.
    const model::CameraDescriptor descriptor = stream_->descriptor();
    const model::CameraFormat format = stream_->format();
    model::CameraStatus status;
    status.lifecycle = model::CameraLifecycle::Starting;
    status.active_camera = descriptor;
    status.requested_size = model::Size{c_.request.width, c_.request.height};
    status.requested_fps = c_.request.fps;
    status.negotiated_size = model::Size{format.width, format.height};
    status.negotiated_fps = format.fps;
    status.source_format = format.source_format;
    std::lock_guard lock(c_.shared->status_mutex);
    // Replacing the whole status drops the sequence, error and measured rate of an earlier run.
    c_.shared->status = std::move(status);
  }

  void serve_requests() {
    while (auto request = c_.requests.try_receive()) {
      if (auto* read = std::get_if<ReadControlsRequest>(&*request)) {
        (void)read->reply.try_send(read_controls());
        continue;
      }
      auto& update = std::get<UpdateControlRequest>(*request);
      ControlReply answer = update_control(update.update);
      // After a change, frames up to the last published sequence are stale. With 41 published, the
      // barrier becomes 41 and frame 42 is the first to pass.
      std::uint64_t sequence = 0;
      {
        std::lock_guard lock(c_.shared->status_mutex);
        sequence = c_.shared->status.sequence;
      }
      // The frame is cleared and the barrier set before the reply goes out, so a caller holding
      // the reply cannot fetch a picture from before the change. A refused update does the same,
      // which brings the barrier down from its maximum.
      c_.shared->clear_frame();
      c_.shared->control_barrier.store(sequence);
      (void)update.reply.try_send(std::move(answer));
    }
  }

  // Software controls come first, then the device's own. If the device cannot be read, the whole
  // reply is the error, without the software part.
  ControlListReply read_controls() {
    auto software = describe_software_controls(controls_);
    auto hardware = guarded(kPanicReadControls, [&] { return stream_->read_controls(); });
    if (!hardware) return std::unexpected(hardware.error());
    software.insert(software.end(), std::make_move_iterator(hardware->begin()), std::make_move_iterator(hardware->end()));
    return software;
  }

  ControlReply update_control(const model::CameraControlUpdate& update) {
    if (update.id.size() >= kSoftwareControlPrefix.size() && update.id.starts_with(kSoftwareControlPrefix)) {
      return update_software_control(controls_, update);
    }
    return guarded(kPanicUpdateControl, [&] { return stream_->update_control(update); });
  }

  std::expected<CapturedFrame, model::CommandError> adjust(CapturedFrame frame) {
    return apply_software_controls(std::move(frame), controls_);
  }

  // Counts the frame in the status first, then stores it under the sequence it was given. The
  // first frame also answers the waiting start.
  void publish(CapturedFrame frame) {
    const std::uint64_t captured_at = c_.clock->wall_clock_ms();
    model::CameraStatus copy;
    {
      std::lock_guard lock(c_.shared->status_mutex);
      auto& status = c_.shared->status;
      status.lifecycle = model::CameraLifecycle::Running;
      status.sequence += 1;
      status.negotiated_size = model::Size{frame.width, frame.height};
      status.last_frame_at_ms = captured_at;
      status.last_error.reset();
      count_frame(status);
      // Copied under the lock, so the stored frame and the startup answer carry the same sequence.
      copy = status;
    }
    {
      std::unique_lock lock(c_.shared->frame_mutex);
      c_.shared->frame = LatestFrame{std::move(frame.jpeg), std::move(frame.rgb), frame.width, frame.height,
                                     copy.sequence, captured_at};
    }
    if (c_.startup) {
      // A send that fails means nobody waits for this start any more, so the capture stops itself
      // instead of holding the camera.
      if (c_.startup.try_send(std::move(copy)) != SendResult::sent) c_.stop->store(true);
      c_.startup.reset();
    }
    failures_ = 0;
  }

  // Updates the rate once a window has lasted a second: 30 frames in 1.2 s give 25 fps. Until then
  // the previous value stays. The caller holds the status mutex.
  void count_frame(model::CameraStatus& status) {
    ++window_count_;
    const auto now = c_.clock->steady_now();
    const std::chrono::duration<double> elapsed = now - window_start_;
    if (elapsed.count() >= 1.0) {
      status.measured_fps = static_cast<double>(window_count_) / elapsed.count();
      window_start_ = now;
      window_count_ = 0;
    }
  }

  void fatal(const model::CommandError& error) {
    c_.shared->clear_frame();
    std::lock_guard lock(c_.shared->status_mutex);
    set_error_status(error);
    if (c_.startup) {
      (void)c_.startup.try_send(std::unexpected(error));
      // An empty sender tells finish() that the starter has its answer; otherwise finish() would
      // overwrite this error with the cancelled one.
      c_.startup.reset();
    }
  }

  void finish() {
    // A sender still present means that stop was set before any frame or fatal error had answered
    // the start.
    if (c_.startup) {
      const model::CommandError cancelled =
          model::CommandError{"camera_start_cancelled", "Camera capture stopped before the first frame was available."};
      c_.shared->clear_frame();
      std::lock_guard lock(c_.shared->status_mutex);
      set_error_status(cancelled);
      (void)c_.startup.try_send(std::unexpected(cancelled));
    }
    auto stopped = guarded(kPanicStop, [&] { return stream_->stop(); });
    if (!stopped) {
      std::lock_guard lock(c_.shared->status_mutex);
      // Only the text changes, so a failed stop does not alter the lifecycle.
      c_.shared->status.last_error = stopped.error().message;
    }
    stream_.reset();
    // Closing the receiver destroys queued requests with their reply senders, so callers waiting
    // on them see a disconnect instead of running into their time-out.
    c_.requests.reset();
    c_.startup.reset();
  }

  CaptureContext& c_;
  std::unique_ptr<CameraStream> stream_;
  SoftwareControls controls_;
  std::chrono::steady_clock::time_point window_start_;
  std::uint32_t window_count_ = 0;
  int failures_ = 0;
};

}  // namespace

// The context is taken by value and outlives the loop, which only refers to it. Channel ends still
// open, as after a failed open, close when it is destroyed.
void run_capture_worker(CaptureContext context) {
  // A name the platform refuses is no reason not to capture.
  (void)pthread_setname_np(pthread_self(), kCaptureThreadLinuxName);
  CaptureLoop loop(context);
  try {
    loop.run();
  } catch (...) {
    loop.on_escaped_panic();
  }
}

}  // namespace kestrum::application
