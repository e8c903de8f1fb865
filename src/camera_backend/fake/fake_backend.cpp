// The scripted fake backend. Exceptions it throws on request are plain std::runtime_error,
// as a faulty driver binding would raise; the camera service must survive each of them.
#include "camera_backend/fake/fake_backend.hpp"

#include <pthread.h>

#include <algorithm>
#include <stdexcept>

#include "camera_backend/camera_request.hpp"
#include "camera_backend/format_list.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"

namespace kestrum::camera_backend {

// Plays back a script in place of camera hardware. A test fills a FakeScript, and FakeBackend and
// the FakeStream objects it opens answer from that same object, so changes reach a running stream
// at once. Operations that have a FakePhase are first logged, then throw if told to, and only then
// look at the scripted data. One non-recursive mutex in the script guards this shared state;
// record and throwing lock it themselves, so they must run before the caller takes it.
void FakeScript::add_camera(model::CameraDescriptor descriptor, std::vector<model::CameraFormat> formats) {
  std::lock_guard lock(mutex_);
  cameras_.push_back(FakeCameraEntry{std::move(descriptor), std::move(formats), std::nullopt});
}
void FakeScript::fail_listing(model::CommandError error) {
  std::lock_guard lock(mutex_);
  listing_error_ = std::move(error);
}
void FakeScript::fail_formats(const std::string& camera_id, model::CommandError error) {
  std::lock_guard lock(mutex_);
  // Marks cameras that are already in the list, so add_camera has to come first; an unknown id
  // changes nothing. The error is copied, not moved, because several entries may carry the same
  // id.
  for (auto& camera : cameras_) {
    if (camera.descriptor.id == camera_id) camera.formats_error = error;
  }
}
void FakeScript::push_open_error(model::CommandError error) {
  std::lock_guard lock(mutex_);
  // Shares one queue with push_open_negotiating, so errors and negotiated modes come out in the
  // order they were pushed, one for each open that reaches the queue.
  open_outcomes_.emplace_back(std::move(error));
}
void FakeScript::push_open_negotiating(model::CameraFormat negotiated) {
  std::lock_guard lock(mutex_);
  open_outcomes_.emplace_back(std::move(negotiated));
}
void FakeScript::push_frame(CapturedFrame frame) {
  std::lock_guard lock(mutex_);
  frames_.push_back(FakeFrameStep{FakeFrameStep::Frame{std::move(frame)}});
}
void FakeScript::push_read_error(std::string library_text) {
  std::lock_guard lock(mutex_);
  // The full message is composed here, so a text of "timeout" reaches the reader as "Unable to
  // capture a camera frame: timeout".
  frames_.push_back(FakeFrameStep{FakeFrameStep::Error{
      model::CommandError{"camera_frame_failed", "Unable to capture a camera frame: " + std::move(library_text)}}});
}
void FakeScript::push_frame_not_ready() {
  std::lock_guard lock(mutex_);
  frames_.push_back(FakeFrameStep{FakeFrameStep::NotReady{}});
}
void FakeScript::push_blocking_read() {
  std::lock_guard lock(mutex_);
  frames_.push_back(FakeFrameStep{FakeFrameStep::Block{}});
}
void FakeScript::push_throw_on_read() {
  std::lock_guard lock(mutex_);
  frames_.push_back(FakeFrameStep{FakeFrameStep::Throw{}});
}
void FakeScript::release_blocked_reads() {
  {
    std::lock_guard lock(mutex_);
    // A blocked reader waits for this number to change, so one release frees every reader blocked
    // at that moment. It is not stored up: a reader that blocks later notes the new number and
    // waits for the next release.
    ++release_generation_;
  }
  // Notifying after the lock is gone lets a woken reader take the mutex without first waiting for
  // this thread.
  released_.notify_all();
}
void FakeScript::set_frame_interval(std::chrono::milliseconds interval) {
  std::lock_guard lock(mutex_);
  frame_interval_ = interval;
}
void FakeScript::set_controls(std::vector<BackendControl> controls) {
  std::lock_guard lock(mutex_);
  controls_ = std::move(controls);
}
void FakeScript::fail_control_reads(std::optional<std::string> library_text) {
  std::lock_guard lock(mutex_);
  // Passing nullopt ends the failure; until then it applies to every read. The other setters
  // taking an optional work the same way.
  control_read_error_ = std::move(library_text);
}
void FakeScript::fail_control_writes(std::optional<std::string> library_text) {
  std::lock_guard lock(mutex_);
  control_write_error_ = std::move(library_text);
}
void FakeScript::fail_refresh(std::optional<std::string> library_text) {
  std::lock_guard lock(mutex_);
  refresh_error_ = std::move(library_text);
}
void FakeScript::fail_stop(std::optional<model::CommandError> error) {
  std::lock_guard lock(mutex_);
  stop_error_ = std::move(error);
}
void FakeScript::set_throwing(FakePhase phase, bool throwing) {
  std::lock_guard lock(mutex_);
  // Erasing first keeps at most one entry for a phase, so setting it twice and clearing it once
  // leaves it off.
  std::erase(throwing_, phase);
  if (throwing) throwing_.push_back(phase);
}
std::vector<FakeCall> FakeScript::calls() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so the caller can walk it while a stream thread goes on
  // appending.
  return calls_;
}
std::size_t FakeScript::count_calls(const std::string& operation) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const FakeCall& c) { return c.operation == operation; }));
}
std::optional<model::CameraRequest> FakeScript::last_open_request() const {
  std::lock_guard lock(mutex_);
  return last_open_;
}
std::vector<BackendControl> FakeScript::controls() const {
  std::lock_guard lock(mutex_);
  return controls_;
}
int FakeScript::open_streams() const {
  std::lock_guard lock(mutex_);
  return open_streams_;
}
std::size_t FakeScript::blocked_reads() const {
  // A test can poll this until a reader is really blocked before it calls release_blocked_reads,
  // since an earlier release would not count for that reader.
  std::lock_guard lock(mutex_);
  return blocked_;
}
void FakeScript::record(const std::string& operation) {
  std::lock_guard lock(mutex_);
  // Starts zeroed, so the logged name is empty if the lookup writes nothing.
  char name[32] = {};
  (void)pthread_getname_np(pthread_self(), name, sizeof name);
  // Runs on the thread that called the backend, which is what makes the logged id and name those
  // of the caller.
  calls_.push_back(FakeCall{operation, std::this_thread::get_id(), name});
}
bool FakeScript::throwing(FakePhase phase) const {
  std::lock_guard lock(mutex_);
  return std::find(throwing_.begin(), throwing_.end(), phase) != throwing_.end();
}

namespace {

void throw_if(const FakeScript& script, bool throwing, const char* what) {
  (void)script;
  if (throwing) throw std::runtime_error(std::string("fake camera backend failure in ") + what);
}

}  // namespace

class FakeStream final : public CameraStream, private ControlAccess {
 public:
  FakeStream(std::shared_ptr<FakeScript> script, model::CameraDescriptor descriptor, model::CameraFormat format)
      : script_(std::move(script)), descriptor_(std::move(descriptor)), format_(std::move(format)) {
    std::lock_guard lock(script_->mutex_);
    // The constructor and destructor keep the count of live streams. Calling stop does not change
    // it; only destroying the stream does.
    ++script_->open_streams_;
  }
  ~FakeStream() override {
    std::lock_guard lock(script_->mutex_);
    --script_->open_streams_;
  }

  model::CameraDescriptor descriptor() const override {
    script_->record("descriptor");
    throw_if(*script_, script_->throwing(FakePhase::descriptor), "descriptor");
    return descriptor_;
  }
  model::CameraFormat format() const override { return format_; }

  std::expected<CapturedFrame, model::CommandError> capture_frame() override {
    script_->record("capture_frame");
    throw_if(*script_, script_->throwing(FakePhase::capture_frame), "capture_frame");
    // A unique_lock is needed because the pause and the blocking step below both have to give the
    // mutex up for a while.
    std::unique_lock lock(script_->mutex_);
    const auto interval = script_->frame_interval_;
    if (interval.count() > 0) {
      // Sleeping without the lock lets the test push steps or change controls during the pause;
      // the queue is looked at only afterwards.
      lock.unlock();
      std::this_thread::sleep_for(interval);
      lock.lock();
    }
    // A step is taken off the queue before it is acted on, so it is used once. Frame, Error,
    // NotReady and Throw leave the method; only Block comes round again for the next step.
    while (!script_->frames_.empty()) {
      FakeFrameStep step = std::move(script_->frames_.front());
      script_->frames_.pop_front();
      if (auto* frame = std::get_if<FakeFrameStep::Frame>(&step.step)) {
        // Kept in the script rather than in the stream, so a stream opened later also repeats this
        // frame once the queue is empty.
        script_->last_frame_ = frame->frame;
        return frame->frame;
      }
      if (auto* error = std::get_if<FakeFrameStep::Error>(&step.step)) return std::unexpected(error->error);
      if (std::holds_alternative<FakeFrameStep::NotReady>(step.step)) return std::unexpected(frame_not_ready());
      if (std::holds_alternative<FakeFrameStep::Throw>(step.step)) {
        lock.unlock();
        throw std::runtime_error("fake camera backend failure in capture_frame");
      }
      const auto generation = script_->release_generation_;
      ++script_->blocked_;
      // The wait gives up the mutex, so steps can be pushed meanwhile. With a noted generation of
      // 3, a spurious wakeup still sees 3 and sleeps on; a release makes it 4 and the loop then
      // looks at the queue afresh.
      script_->released_.wait(lock, [&] { return script_->release_generation_ != generation; });
      --script_->blocked_;
    }
    if (script_->last_frame_) return *script_->last_frame_;
    return std::unexpected(
        model::CommandError{"camera_frame_failed", "Unable to capture a camera frame: no scripted frame"});
  }

  std::expected<std::vector<model::CameraControlDescriptor>, model::CommandError> read_controls() override {
    script_->record("read_controls");
    throw_if(*script_, script_->throwing(FakePhase::read_controls), "read_controls");
    std::lock_guard lock(script_->mutex_);
    if (script_->control_read_error_) {
      return std::unexpected(model::CommandError{"camera_controls_failed",
                                                 "Unable to read camera controls: " + *script_->control_read_error_});
    }
    std::vector<model::CameraControlDescriptor> out;
    for (const auto& control : script_->controls_) {
      // Controls for which describe_camera_control yields nothing are left out, so the answer can
      // be shorter than the scripted list.
      if (auto d = describe_camera_control(control)) out.push_back(std::move(*d));
    }
    return out;
  }

  std::expected<model::CameraControlDescriptor, model::CommandError> update_control(
      const model::CameraControlUpdate& update) override {
    script_->record("update_control");
    throw_if(*script_, script_->throwing(FakePhase::update_control), "update_control");
    // Cleared for each update, so that a scripted refresh failure hits only reads that follow this
    // update's own write.
    written_ = false;
    // The stream passes itself as the ControlAccess, through which read_control and write_control
    // are reached. Both lock the script, so no lock may be held here.
    return update_camera_control(*this, update);
  }

  std::expected<void, model::CommandError> stop() override {
    script_->record("stop");
    throw_if(*script_, script_->throwing(FakePhase::stop), "stop");
    std::lock_guard lock(script_->mutex_);
    // Stays set for later calls too. Stopping does not wake a reader held by a Block step; that
    // takes release_blocked_reads.
    if (script_->stop_error_) return std::unexpected(*script_->stop_error_);
    return {};
  }

 private:
  // The caller must hold the script's mutex and use the pointer only while holding it, because
  // set_controls replaces the whole list.
  BackendControl* find(const ControlKey& key) {
    const std::string id = hardware_control_id(key);
    for (auto& control : script_->controls_) {
      if (hardware_control_id(control.key) == id) return &control;
    }
    return nullptr;
  }

  std::expected<BackendControl, DeviceError> read_control(const ControlKey& key) override {
    std::lock_guard lock(script_->mutex_);
    // Tested before the general read error, so after a write the refresh text wins when both are
    // set.
    if (written_ && script_->refresh_error_) return std::unexpected(DeviceError{*script_->refresh_error_});
    if (script_->control_read_error_) return std::unexpected(DeviceError{*script_->control_read_error_});
    if (auto* control = find(key)) return *control;
    return std::unexpected(DeviceError{"Invalid argument"});
  }

  std::expected<void, DeviceError> write_control(const ControlKey& key, const ControlSetting& setting) override {
    std::lock_guard lock(script_->mutex_);
    if (script_->control_write_error_) return std::unexpected(DeviceError{*script_->control_write_error_});
    BackendControl* control = find(key);
    if (!control) return std::unexpected(DeviceError{"Invalid argument"});
    // The kind of the stored control decides which alternative is read from the setting. The two
    // must agree: a double sent to a BooleanControl makes std::get throw std::bad_variant_access.
    // The value is stored without a range check.
    std::visit(
        [&](auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, BooleanControl>) {
            v.value = std::get<bool>(setting);
          } else if constexpr (std::is_same_v<T, FloatControl> || std::is_same_v<T, FloatRangeControl>) {
            v.value = std::get<double>(setting);
          } else if constexpr (!std::is_same_v<T, UnsupportedControl>) {
            v.value = std::get<std::int64_t>(setting);
          }
        },
        control->value);
    // Reached only when the write went through; a refused write leaves later reads unaffected by
    // the refresh error.
    written_ = true;
    return {};
  }

  std::shared_ptr<FakeScript> script_;
  model::CameraDescriptor descriptor_;
  model::CameraFormat format_;
  bool written_ = false;
};

std::expected<void, model::CommandError> FakeBackend::request_access(std::function<void(bool)> completion) {
  // Access is granted at once: the completion runs on the calling thread before this returns, and
  // an empty function is skipped.
  if (completion) completion(true);
  return {};
}

std::expected<std::vector<model::CameraDescriptor>, model::CommandError> FakeBackend::list_devices() {
  script_->record("list_devices");
  throw_if(*script_, script_->throwing(FakePhase::list_devices), "list_devices");
  std::lock_guard lock(script_->mutex_);
  if (script_->listing_error_) return std::unexpected(*script_->listing_error_);
  std::vector<model::CameraDescriptor> out;
  for (const auto& camera : script_->cameras_) out.push_back(camera.descriptor);
  return out;
}

std::expected<std::vector<model::CameraFormat>, model::CommandError> FakeBackend::list_formats(
    const std::string& camera_id) {
  script_->record("list_formats");
  throw_if(*script_, script_->throwing(FakePhase::list_formats), "list_formats");
  // A malformed id gets the parser's error, while a well-formed id that matches no entry gets the
  // enumeration error at the end.
  if (auto index = parse_camera_id(camera_id); !index) return std::unexpected(index.error());
  std::lock_guard lock(script_->mutex_);
  for (const auto& camera : script_->cameras_) {
    if (camera.descriptor.id != camera_id) continue;
    if (camera.formats_error) return std::unexpected(*camera.formats_error);
    return sort_camera_formats(camera.formats);
  }
  return std::unexpected(model::CommandError{"camera_format_enumeration_failed",
                                             "Unable to open the camera for format enumeration: no such camera"});
}

std::expected<std::unique_ptr<CameraStream>, model::CommandError> FakeBackend::open(
    const model::CameraRequest& request) {
  script_->record("open");
  throw_if(*script_, script_->throwing(FakePhase::open), "open");
  // A request refused here is neither remembered as the last open nor allowed to use up a queued
  // outcome.
  if (auto checked = check_camera_request(request); !checked) return std::unexpected(checked.error());
  std::unique_lock lock(script_->mutex_);
  script_->last_open_ = request;
  const FakeCameraEntry* camera = nullptr;
  for (const auto& entry : script_->cameras_) {
    // There is no break, so among entries with the same id the last one added is opened.
    if (entry.descriptor.id == request.camera_id) camera = &entry;
  }
  if (!camera) return std::unexpected(exact_mode_failed(request, "no such camera"));
  // By default the device agrees to precisely what was asked, which passes the check below.
  model::CameraFormat negotiated{request.width, request.height, request.fps, request.source_format};
  if (!script_->open_outcomes_.empty()) {
    auto outcome = std::move(script_->open_outcomes_.front());
    script_->open_outcomes_.pop_front();
    if (auto* error = std::get_if<model::CommandError>(&outcome)) return std::unexpected(*error);
    // A queued mode goes through the same comparison as any other: with 30 fps requested and 15
    // queued, the open ends in camera_format_mismatch.
    negotiated = std::get<model::CameraFormat>(outcome);
  }
  // Copied while the lock is held, because camera points into a vector that add_camera may
  // reallocate.
  auto descriptor = camera->descriptor;
  // Must come before the stream is built: its constructor locks the same mutex and would deadlock.
  lock.unlock();
  if (auto checked = check_negotiated_format(request, negotiated); !checked) return std::unexpected(checked.error());
  return std::unique_ptr<CameraStream>(std::make_unique<FakeStream>(script_, std::move(descriptor), negotiated));
}

model::CameraDescriptor fake_camera(std::string id, std::string name) {
  model::CameraDescriptor d;
  d.id = std::move(id);
  d.name = std::move(name);
  d.description = "Scripted test camera";
  d.backend = "native";
  return d;
}

CapturedFrame solid_fake_frame(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                               std::uint8_t b) {
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
  auto jpeg = encode_jpeg_rgb(rgb, width, height, 85, 4096);
  CapturedFrame frame;
  frame.width = width;
  frame.height = height;
  // A failed encode gives a frame with an empty JPEG instead of an error. The encoder reads rgb,
  // so the pixels are moved into the frame only after it.
  frame.jpeg = share_bytes(jpeg ? std::move(*jpeg) : std::vector<std::uint8_t>{});
  frame.rgb = share_bytes(std::move(rgb));
  return frame;
}

}  // namespace kestrum::camera_backend
