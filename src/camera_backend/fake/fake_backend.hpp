// A scripted camera backend for tests: devices, modes, open outcomes, frames, read failures,
// blocking reads, exceptions in any phase and controls of every kind, with a log of each call
// and the thread that made it. The script is shared, so a test changes it while a stream runs.
//
// Usage: auto script = std::make_shared<FakeScript>();
//        script->add_camera(fake_camera("index:0", "Bench cam"), {{1280, 720, 30, "MJPEG"}});
//        script->push_frame(frame);  // or push_read_error / push_blocking_read / push_throw
//        auto backend = std::make_shared<FakeBackend>(script);
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "camera_backend/camera_backend.hpp"
#include "camera_backend/camera_controls.hpp"

namespace kestrum::camera_backend {

// Operations of the fake that may be told to throw.
enum class FakePhase { list_devices, list_formats, open, descriptor, capture_frame, read_controls, update_control, stop };

struct FakeCall {
  std::string operation;
  std::thread::id thread;
  std::string thread_name;  // as the platform reports it
};

// One scripted answer of capture_frame.
struct FakeFrameStep {
  struct Frame { CapturedFrame frame; };
  struct Error {
    model::CommandError error;
  };
  struct Throw {};
  struct NotReady {};
  // Blocks until FakeScript::release_blocked_reads, then answers the next step.
  struct Block {};
  std::variant<Frame, Error, Throw, Block, NotReady> step;
};

struct FakeCameraEntry {
  model::CameraDescriptor descriptor;
  std::vector<model::CameraFormat> formats;
  std::optional<model::CommandError> formats_error;
};

class FakeScript {
 public:
  // Devices and modes.
  void add_camera(model::CameraDescriptor descriptor, std::vector<model::CameraFormat> formats);
  void fail_listing(model::CommandError error);
  void fail_formats(const std::string& camera_id, model::CommandError error);

  // Open outcomes, used in order; with none queued an open succeeds in the requested mode.
  void push_open_error(model::CommandError error);
  void push_open_negotiating(model::CameraFormat negotiated);

  // Frames, used in order. When none is queued the last frame is repeated (or, before any
  // frame, the read fails with "no scripted frame").
  void push_frame(CapturedFrame frame);
  void push_read_error(std::string library_text);
  // A read that finds no frame yet (the device's wait ended without one).
  void push_frame_not_ready();
  void push_blocking_read();
  void push_throw_on_read();
  void release_blocked_reads();
  // Pause between frames, so that a running stream does not spin.
  void set_frame_interval(std::chrono::milliseconds interval);

  // Controls of the open camera, in the camera's order.
  void set_controls(std::vector<BackendControl> controls);
  void fail_control_reads(std::optional<std::string> library_text);
  void fail_control_writes(std::optional<std::string> library_text);
  // The next `count` single-control reads after a write fail (the refresh).
  void fail_refresh(std::optional<std::string> library_text);
  void fail_stop(std::optional<model::CommandError> error);

  // Exceptions thrown by an operation while set.
  void set_throwing(FakePhase phase, bool throwing);

  // Observers.
  std::vector<FakeCall> calls() const;
  std::size_t count_calls(const std::string& operation) const;
  std::optional<model::CameraRequest> last_open_request() const;
  std::vector<BackendControl> controls() const;
  int open_streams() const;
  std::size_t blocked_reads() const;

 private:
  friend class FakeBackend;
  friend class FakeStream;
  void record(const std::string& operation);
  bool throwing(FakePhase phase) const;

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::uint64_t release_generation_ = 0;
  std::size_t blocked_ = 0;
  std::vector<FakeCameraEntry> cameras_;
  std::optional<model::CommandError> listing_error_;
  std::deque<std::variant<model::CommandError, model::CameraFormat>> open_outcomes_;
  std::deque<FakeFrameStep> frames_;
  std::optional<CapturedFrame> last_frame_;
  std::chrono::milliseconds frame_interval_{0};
  std::vector<BackendControl> controls_;
  std::optional<std::string> control_read_error_;
  std::optional<std::string> control_write_error_;
  std::optional<std::string> refresh_error_;
  std::optional<model::CommandError> stop_error_;
  std::vector<FakePhase> throwing_;
  std::vector<FakeCall> calls_;
  std::optional<model::CameraRequest> last_open_;
  int open_streams_ = 0;
};

class FakeBackend final : public CameraBackend {
 public:
  explicit FakeBackend(std::shared_ptr<FakeScript> script) : script_(std::move(script)) {}
  bool has_access() override { return true; }
  std::expected<void, model::CommandError> request_access(std::function<void(bool)> completion) override;
  std::expected<std::vector<model::CameraDescriptor>, model::CommandError> list_devices() override;
  std::expected<std::vector<model::CameraFormat>, model::CommandError> list_formats(
      const std::string& camera_id) override;
  std::expected<std::unique_ptr<CameraStream>, model::CommandError> open(const model::CameraRequest& request) override;

 private:
  std::shared_ptr<FakeScript> script_;
};

model::CameraDescriptor fake_camera(std::string id, std::string name);

// A frame of solid colour (R, G, B) with its JPEG, for scripts.
CapturedFrame solid_fake_frame(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace kestrum::camera_backend
