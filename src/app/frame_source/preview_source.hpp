// The active frame source and what the preview and evidence code read: the preview state
// (frame-source generation and native-camera flag, behind the preview state lock), the camera
// service, the synthetic frames and their pull counter, the preview-running flag, the count
// of camera control changes in flight and the preview evidence store.
//
// Usage (the shell's AppState holds one, created at start-up):
//   auto preview = create_preview_source(camera_backend::make_camera_backend().value());
//   if (!preview) stop start-up with preview.error();  // "synthetic preview frames must be encodable"
//   auto packet = serve_preview_frame(**preview);       // app/frame_source/preview_frame.hpp
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "app/frame_source/evidence_store.hpp"
#include "app/frame_source/synthetic_source.hpp"
#include "application/camera/camera_service.hpp"
#include "platform/clock.hpp"

namespace kestrum::app {

class PreviewState {
 public:
  struct Snapshot {
    std::uint64_t generation = 0;
    bool native = false;
  };

  Snapshot read() const {
    std::lock_guard lock(mutex_);
    return {generation_, native_};
  }
  std::uint64_t generation() const { return read().generation; }

  // Sets the flag and starts a new generation (saturating), then empties the store.
  std::uint64_t begin_source_change(PreviewEvidenceStore& store, bool native);

  // Holds the preview state lock around `fn(snapshot)`.
  template <typename Fn>
  auto with_lock(Fn&& fn) const {
    std::lock_guard lock(mutex_);
    return fn(Snapshot{generation_, native_});
  }

 private:
  mutable std::mutex mutex_;
  std::uint64_t generation_ = 0;
  bool native_ = false;
};

struct PreviewSource {
  std::shared_ptr<application::CameraService> camera;
  // Serializes the camera work of the camera commands.
  std::mutex camera_command_lock;
  std::shared_ptr<PreviewState> state = std::make_shared<PreviewState>();
  std::shared_ptr<PreviewEvidenceStore> evidence = std::make_shared<PreviewEvidenceStore>();
  std::shared_ptr<const SyntheticFrames> synthetic_frames;
  std::atomic<std::uint64_t> synthetic_pulls{0};
  std::atomic<bool> preview_running{true};
  std::atomic<std::uint32_t> pending_camera_controls{0};
  // Capture times, snapshot names and the frame waits; the camera service reads the same one.
  const platform::Clock* clock = &platform::system_clock();
};

inline constexpr const char* kSyntheticFramesFailure = "synthetic preview frames must be encodable";

// Frames the program renders itself that do not encode are a fault of the build, not of the
// station, so start-up stops with an unrecoverable error.
inline model::CommandError synthetic_frames_failure(const camera_backend::CodecError& error) {
  return model::CommandError::make_unrecoverable("synthetic_frames_unencodable",
                                                 std::string(kSyntheticFramesFailure) + ": " + error.reason);
}

// The source over a camera service and the rendered synthetic frames; the evidence store
// names frames with `uuids`. The clock and the UUID source must outlive the source.
std::unique_ptr<PreviewSource> assemble_preview_source(
    std::shared_ptr<application::CameraService> camera, SyntheticFrames synthetic_frames,
    const platform::Clock& clock = platform::system_clock(),
    platform::UuidSource& uuids = platform::random_uuid_source());

// The clock must outlive the source and its camera's capture thread.
std::expected<std::unique_ptr<PreviewSource>, model::CommandError> create_preview_source(
    std::shared_ptr<camera_backend::CameraBackend> backend, application::CameraTimeouts timeouts = {},
    const platform::Clock& clock = platform::system_clock());

}  // namespace kestrum::app
