// The one owner of the native camera: lists cameras and modes, starts and stops the capture
// thread that holds the open camera, forwards control reads and changes to it, and keeps the
// status and the newest frame that every other thread reads. Every wait on the capture thread
// is bounded (first frame, thread end, control reply), each with its own error code.
//
// Usage (the shell's AppState holds one behind a shared_ptr):
//   auto camera = std::make_shared<CameraService>(camera_backend::make_camera_backend().value());
//   auto status = camera->start({"index:0", 1280, 720, 30, "MJPEG"});  // CameraStatus or model::CommandError
//   if (auto frame = camera->latest_frame()) { /* frame->jpeg, frame->rgb: shared, immutable */ }
//   camera->stop();
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <variant>
#include <vector>

#include "application/camera/channel.hpp"
#include "camera_backend/camera_backend.hpp"
#include "model/camera.hpp"
#include "platform/clock.hpp"

namespace kestrum::application {

using camera_backend::CameraBackend;
using camera_backend::SharedBytes;

// The bounds of every wait on the capture thread. The defaults are the system's; tests
// shorten them. The error texts keep naming the system's bounds.
struct CameraTimeouts {
  std::chrono::milliseconds first_frame{15000};
  std::chrono::milliseconds stop{2000};
  std::chrono::milliseconds control{2000};
  std::chrono::milliseconds retry_pause{80};
  std::chrono::milliseconds stop_poll{10};
};

struct LatestFrame {
  SharedBytes jpeg;
  SharedBytes rgb;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t sequence = 0;
  std::uint64_t captured_at_ms = 0;
};

struct CameraSharedState {
  std::shared_mutex frame_mutex;
  std::optional<LatestFrame> frame;
  std::mutex status_mutex;
  model::CameraStatus status;
  // Frames whose sequence is not above it are withheld: 0 after start and stop, the maximum
  // while a control change travels to the capture thread, then the last published sequence.
  std::atomic<std::uint64_t> control_barrier{0};

  void clear_frame() {
    std::unique_lock lock(frame_mutex);
    frame.reset();
  }
};

using ControlReply = std::expected<model::CameraControlDescriptor, model::CommandError>;
using ControlListReply = std::expected<std::vector<model::CameraControlDescriptor>, model::CommandError>;

struct UpdateControlRequest {
  model::CameraControlUpdate update;
  Sender<ControlReply> reply;
};
struct ReadControlsRequest {
  Sender<ControlListReply> reply;
};
using WorkerRequest = std::variant<UpdateControlRequest, ReadControlsRequest>;
using StartupMessage = std::expected<model::CameraStatus, model::CommandError>;

// How the capture thread ended, read by the service without joining.
struct WorkerExit {
  std::atomic<bool> finished{false};
  std::atomic<bool> panicked{false};
};

struct CaptureWorker {
  Sender<WorkerRequest> requests;
  std::shared_ptr<std::atomic<bool>> stop;
  std::thread thread;
  std::shared_ptr<WorkerExit> exit;

  CaptureWorker() = default;
  CaptureWorker(CaptureWorker&&) noexcept = default;
  CaptureWorker& operator=(CaptureWorker&& other) noexcept;
  // A worker released while its thread still runs leaves the thread to end on its own.
  ~CaptureWorker();
};

// Everything the capture thread is given.
struct CaptureContext {
  std::shared_ptr<CameraBackend> backend;
  std::shared_ptr<CameraSharedState> shared;
  model::CameraRequest request;
  std::shared_ptr<std::atomic<bool>> stop;
  Sender<StartupMessage> startup;
  Receiver<WorkerRequest> requests;
  CameraTimeouts timeouts;
  // Capture times and the rate window; may outlive the service with a thread left to end.
  const platform::Clock* clock;
};

// The capture thread's body; catches every exception of the backend.
void run_capture_worker(CaptureContext context);

class CameraService {
 public:
  // The clock must outlive the service and any capture thread it leaves to end on its own.
  explicit CameraService(std::shared_ptr<CameraBackend> backend, CameraTimeouts timeouts = {},
                         const platform::Clock& clock = platform::system_clock());
  ~CameraService();
  CameraService(const CameraService&) = delete;
  CameraService& operator=(const CameraService&) = delete;

  model::CameraStatus status() const;
  bool has_camera_access();
  std::expected<void, model::CommandError> request_access(std::function<void(bool)> completion);
  std::expected<std::vector<model::CameraDescriptor>, model::CommandError> list_devices();
  std::expected<std::vector<model::CameraFormat>, model::CommandError> discover_formats(const std::string& camera_id);
  std::expected<model::CameraStatus, model::CommandError> start(const model::CameraRequest& request);
  std::expected<model::CameraStatus, model::CommandError> stop();
  std::expected<model::CameraControlDescriptor, model::CommandError> update_control(
      const model::CameraControlUpdate& update);
  std::expected<std::vector<model::CameraControlDescriptor>, model::CommandError> read_controls();
  std::optional<LatestFrame> latest_frame() const;

  const std::shared_ptr<CameraSharedState>& shared_state() const { return shared_; }

 private:
  std::expected<model::CameraStatus, model::CommandError> stop_worker();
  std::expected<void, model::CommandError> shutdown_worker(bool reset);
  void abandon_start(const model::CommandError& error);
  std::expected<Sender<WorkerRequest>, model::CommandError> worker_request_sender();
  void reset_to_default();

  std::shared_ptr<CameraBackend> backend_;
  std::shared_ptr<CameraSharedState> shared_;
  std::mutex worker_mutex_;
  std::optional<CaptureWorker> worker_;
  std::mutex operation_mutex_;
  CameraTimeouts timeouts_;
  const platform::Clock* clock_;
};

// The capture thread's name; Linux keeps 15 bytes of a thread name.
inline constexpr const char* kCaptureThreadName = "kestrum-camera-capture";
inline constexpr const char* kCaptureThreadLinuxName = "kestrum-camera-";

}  // namespace kestrum::application
