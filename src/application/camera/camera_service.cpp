// The camera service: lifecycle of the capture thread and the bounded waits on it. The
// worker lock is never held while waiting; a thread that does not end within the stop bound
// is kept (stop flag set) and waited for again by the next stop or start.
#include "application/camera/camera_service.hpp"

#include <limits>
#include <system_error>

namespace kestrum::application {
namespace {

// The lambda must return a std::expected whose error type is CommandError: its own result passes
// through unchanged, and any exception becomes the camera_backend_panicked error with the given
// message.
template <typename Fn>
auto guard_backend_call(const char* message, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (...) {
    return std::unexpected(model::CommandError{"camera_backend_panicked", message});
  }
}

}  // namespace

// Assigning to a std::thread that is still joinable ends the process, so the old thread is
// detached before the new one moves in. The self-check keeps an object assigned to itself from
// detaching its own thread.
CaptureWorker& CaptureWorker::operator=(CaptureWorker&& other) noexcept {
  if (this != &other) {
    if (thread.joinable()) thread.detach();
    requests = std::move(other.requests);
    stop = std::move(other.stop);
    thread = std::move(other.thread);
    exit = std::move(other.exit);
  }
  return *this;
}

// A joinable std::thread may not be destroyed either, so a thread still held here is told to stop
// and let go. The flag is shared with the thread, so the request outlives this object. After a
// join or a move the thread is no longer joinable and nothing happens.
CaptureWorker::~CaptureWorker() {
  if (thread.joinable()) {
    if (stop) stop->store(true);
    thread.detach();
  }
}

CameraService::CameraService(std::shared_ptr<CameraBackend> backend, CameraTimeouts timeouts,
                             const platform::Clock& clock)
    : backend_(std::move(backend)), shared_(std::make_shared<CameraSharedState>()), timeouts_(timeouts), clock_(&clock) {}

// The result is dropped because a destructor cannot report it. If the wait times out, the worker
// is back in worker_, whose own destructor then detaches the thread.
CameraService::~CameraService() { (void)stop(); }

model::CameraStatus CameraService::status() const {
  std::lock_guard lock(shared_->status_mutex);
  return shared_->status;
}

// A backend that throws counts as having no access.
bool CameraService::has_camera_access() {
  try {
    return backend_->has_access();
  } catch (...) {
    return false;
  }
}

// Takes no operation lock, so it does not queue behind a start or stop in progress.
std::expected<void, model::CommandError> CameraService::request_access(std::function<void(bool)> completion) {
  return guard_backend_call("The native camera backend panicked while requesting camera access.",
                            [&] { return backend_->request_access(std::move(completion)); });
}

std::expected<std::vector<model::CameraDescriptor>, model::CommandError> CameraService::list_devices() {
  std::lock_guard operation(operation_mutex_);
  return guard_backend_call("The native camera backend panicked while listing cameras.",
                            [&] { return backend_->list_devices(); });
}

std::expected<std::vector<model::CameraFormat>, model::CommandError> CameraService::discover_formats(
    const std::string& camera_id) {
  // Held across the backend call too, so start() cannot install a worker after the check below has
  // passed.
  std::lock_guard operation(operation_mutex_);
  {
    std::lock_guard worker(worker_mutex_);
    // Also true for a worker whose last stop timed out, since its thread may still be using the
    // camera.
    if (worker_) {
      return std::unexpected(
          model::CommandError{"camera_in_use", "Disconnect the active camera before discovering formats."});
    }
  }
  return guard_backend_call("The native camera backend panicked while discovering formats.",
                            [&] { return backend_->list_formats(camera_id); });
}

void CameraService::reset_to_default() {
  shared_->clear_frame();
  shared_->control_barrier.store(0);
  std::lock_guard lock(shared_->status_mutex);
  shared_->status = model::CameraStatus{};
}

// Takes the worker out under the lock, then waits on it unlocked. Callers hold operation_mutex_
// (or are start(), which does), so no other worker can be installed meanwhile and putting this one
// back overwrites nothing. With no worker it succeeds at once.
std::expected<void, model::CommandError> CameraService::shutdown_worker(bool reset) {
  std::optional<CaptureWorker> worker;
  {
    std::lock_guard lock(worker_mutex_);
    worker = std::move(worker_);
    // A moved-from optional still holds a value; without this reset, worker_ would go on looking
    // occupied.
    worker_.reset();
  }
  if (worker) {
    worker->stop->store(true);
    const auto deadline = clock_->steady_now() + timeouts_.stop;
    while (!worker->exit->finished.load()) {
      if (clock_->steady_now() >= deadline) break;
      std::this_thread::sleep_for(timeouts_.stop_poll);
    }
    // Read again after the loop, so a thread that finished during the last sleep is joined and not
    // reported as a timeout.
    if (!worker->exit->finished.load()) {
      std::lock_guard lock(worker_mutex_);
      worker_ = std::move(worker);
      return std::unexpected(
          model::CommandError{"camera_stop_timeout", "The camera capture thread did not stop within 2 seconds."});
    }
    // The finished flag is the thread function's last store, so this join waits only for the
    // thread to return.
    worker->thread.join();
    // The thread stores this flag before finished, so it is final by now. The worker is already
    // joined and is dropped with this return, so the next stop finds none.
    if (worker->exit->panicked.load()) {
      return std::unexpected(
          model::CommandError{"camera_thread_panicked", "The camera capture thread stopped unexpectedly."});
    }
    worker.reset();
  }
  if (reset) reset_to_default();
  return {};
}

// The caller must already hold operation_mutex_. start() calls this under its own lock, which is
// why the locking lives in stop().
std::expected<model::CameraStatus, model::CommandError> CameraService::stop_worker() {
  bool present = false;
  {
    std::lock_guard lock(worker_mutex_);
    present = worker_.has_value();
  }
  if (present) {
    std::lock_guard lock(shared_->status_mutex);
    shared_->status.lifecycle = model::CameraLifecycle::Stopping;
  }
  if (auto done = shutdown_worker(true); !done) return std::unexpected(done.error());
  return status();
}

std::expected<model::CameraStatus, model::CommandError> CameraService::stop() {
  std::lock_guard operation(operation_mutex_);
  return stop_worker();
}

// The result of the wait is ignored because the caller reports the startup error. A thread that
// outlasts the bound stays in worker_ for the next start or stop. The Error status is written
// after the wait, so it replaces what a joined thread left there.
void CameraService::abandon_start(const model::CommandError& error) {
  {
    std::lock_guard lock(worker_mutex_);
    if (worker_) worker_->stop->store(true);
  }
  (void)shutdown_worker(false);
  shared_->clear_frame();
  std::lock_guard lock(shared_->status_mutex);
  shared_->status.lifecycle = model::CameraLifecycle::Error;
  shared_->status.active_camera.reset();
  shared_->status.last_error = error.message;
}

// Blocks until the capture thread sends its first message or the first-frame bound passes. If the
// earlier worker cannot be stopped, no second thread is created.
std::expected<model::CameraStatus, model::CommandError> CameraService::start(const model::CameraRequest& request) {
  std::lock_guard operation(operation_mutex_);
  if (auto stopped = stop_worker(); !stopped) return std::unexpected(stopped.error());

  shared_->clear_frame();
  shared_->control_barrier.store(0);
  {
    std::lock_guard lock(shared_->status_mutex);
    shared_->status = model::CameraStatus{};
    shared_->status.lifecycle = model::CameraLifecycle::Starting;
  }

  auto stop_flag = std::make_shared<std::atomic<bool>>(false);
  auto [startup_tx, startup_rx] = make_channel<StartupMessage>(1);
  auto [request_tx, request_rx] = make_channel<WorkerRequest>(8);
  auto exit = std::make_shared<WorkerExit>();

  CaptureContext context{backend_, shared_, request, stop_flag, std::move(startup_tx), std::move(request_rx), timeouts_, clock_};
  std::thread thread;
  try {
    thread = std::thread([context = std::move(context), exit]() mutable {
      // An exception leaving a thread function would end the process, so it is caught here and
      // recorded for shutdown_worker().
      try {
        run_capture_worker(std::move(context));
      } catch (...) {
        exit->panicked.store(true);
      }
      exit->finished.store(true);
    });
  } catch (const std::system_error& failure) {
    model::CommandError error{"camera_thread_failed",
                              std::string("Unable to start the camera capture thread: ") + failure.what()};
    shared_->clear_frame();
    std::lock_guard lock(shared_->status_mutex);
    shared_->status.lifecycle = model::CameraLifecycle::Error;
    shared_->status.active_camera.reset();
    shared_->status.last_error = error.message;
    return std::unexpected(error);
  }

  {
    // Installed before the wait for startup, so that abandon_start() can find the thread and stop
    // it.
    CaptureWorker worker;
    worker.requests = std::move(request_tx);
    worker.stop = stop_flag;
    worker.thread = std::move(thread);
    worker.exit = exit;
    std::lock_guard lock(worker_mutex_);
    worker_ = std::move(worker);
  }

  auto first = startup_rx.receive_for(timeouts_.first_frame);
  if (auto* message = std::get_if<StartupMessage>(&first)) {
    // The message is itself an expected: the first star follows the pointer, the second takes the
    // status out.
    if (*message) return **message;
    model::CommandError error = message->error();
    abandon_start(error);
    return std::unexpected(error);
  }
  model::CommandError error{"camera_start_timeout", std::string("Camera did not start within 15 seconds: ") +
                                                        receive_failure_text(std::get<ReceiveFailure>(first))};
  abandon_start(error);
  return std::unexpected(error);
}

// Returns a copy of the sender, so worker_mutex_ is free again while the caller waits for a reply.
std::expected<Sender<WorkerRequest>, model::CommandError> CameraService::worker_request_sender() {
  const model::CommandError not_running =
      model::CommandError{"camera_not_running", "Connect a camera before reading or changing its controls."};
  if (status().lifecycle != model::CameraLifecycle::Running) return std::unexpected(not_running);
  std::lock_guard lock(worker_mutex_);
  if (!worker_) return std::unexpected(not_running);
  return worker_->requests;
}

namespace {

// Sends one request to the capture thread and waits for its reply within the control bound.
template <typename Reply, typename MakeRequest>
std::expected<typename Reply::value_type, model::CommandError> ask_capture_thread(Sender<WorkerRequest>& sender,
                                                                                  MakeRequest make_request,
                                                                                  const std::string& timeout_prefix,
                                                                                  std::chrono::milliseconds limit) {
  auto [reply_tx, reply_rx] = make_channel<Reply>(1);
  // The limit applies to the send and again to the reply, so with a limit of 500 ms a call can
  // take about 1000 ms.
  const auto sent = sender.send_for(WorkerRequest{make_request(std::move(reply_tx))}, limit);
  if (sent == SendResult::disconnected) {
    return std::unexpected(
        model::CommandError{"camera_worker_unavailable", "The camera capture worker is no longer available."});
  }
  if (sent == SendResult::full) {
    return std::unexpected(model::CommandError{"camera_control_timeout", timeout_prefix + kChannelTimedOut});
  }
  auto reply = reply_rx.receive_for(limit);
  // The answer may hold the capture thread's own error, which is passed on as it is.
  if (auto* answer = std::get_if<Reply>(&reply)) return std::move(*answer);
  return std::unexpected(model::CommandError{"camera_control_timeout",
                                             timeout_prefix + receive_failure_text(std::get<ReceiveFailure>(reply))});
}

}  // namespace

std::expected<model::CameraControlDescriptor, model::CommandError> CameraService::update_control(
    const model::CameraControlUpdate& update) {
  std::lock_guard operation(operation_mutex_);
  // No sequence number exceeds this maximum, so latest_frame() returns nothing while it stands. It
  // is raised before the frame is cleared, so that a frame arriving right after the clear stays
  // hidden too.
  shared_->control_barrier.store(std::numeric_limits<std::uint64_t>::max());
  shared_->clear_frame();
  auto sender = worker_request_sender();
  if (!sender) return std::unexpected(sender.error());
  return ask_capture_thread<ControlReply>(
      *sender, [&](Sender<ControlReply> reply) { return UpdateControlRequest{update, std::move(reply)}; },
      "Timed out while updating the camera control: ", timeouts_.control);
}

// Leaves the barrier and the current frame alone, so frames stay available during a read.
std::expected<std::vector<model::CameraControlDescriptor>, model::CommandError> CameraService::read_controls() {
  std::lock_guard operation(operation_mutex_);
  auto sender = worker_request_sender();
  if (!sender) return std::unexpected(sender.error());
  return ask_capture_thread<ControlListReply>(
      *sender, [](Sender<ControlListReply> reply) { return ReadControlsRequest{std::move(reply)}; },
      "Timed out while reading camera controls: ", timeouts_.control);
}

std::optional<LatestFrame> CameraService::latest_frame() const {
  if (status().lifecycle != model::CameraLifecycle::Running) return std::nullopt;
  const std::uint64_t barrier = shared_->control_barrier.load();
  std::shared_lock lock(shared_->frame_mutex);
  // Strictly greater: with a barrier of 41, frame 41 is withheld and frame 42 is returned.
  if (shared_->frame && shared_->frame->sequence > barrier) return shared_->frame;
  return std::nullopt;
}

}  // namespace kestrum::application
