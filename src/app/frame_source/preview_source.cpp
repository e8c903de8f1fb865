// Preview state changes and the assembly of the preview source.
#include "app/frame_source/preview_source.hpp"

#include <limits>

namespace kestrum::app {

// Switches the preview between sources by changing generation and native flag under one lock
// before emptying the evidence store, and assembles a preview source from a camera service,
// rendered frames, a clock and a UUID source.
std::uint64_t PreviewState::begin_source_change(PreviewEvidenceStore& store, bool native) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    native_ = native;
    // Without this check the counter would wrap to 0 and hand out old generation numbers again.
    if (generation_ != std::numeric_limits<std::uint64_t>::max()) ++generation_;
    generation = generation_;
  }
  // Runs after the state lock is released, because the store takes its own mutex and the two are
  // not nested here.
  store.clear();
  return generation;
}

std::unique_ptr<PreviewSource> assemble_preview_source(std::shared_ptr<application::CameraService> camera,
                                                       SyntheticFrames synthetic_frames, const platform::Clock& clock,
                                                       platform::UuidSource& uuids) {
  auto source = std::make_unique<PreviewSource>();
  source->clock = &clock;
  source->camera = std::move(camera);
  source->evidence = std::make_shared<PreviewEvidenceStore>(uuids);
  source->synthetic_frames = std::make_shared<const SyntheticFrames>(std::move(synthetic_frames));
  return source;
}

std::expected<std::unique_ptr<PreviewSource>, model::CommandError> create_preview_source(
    std::shared_ptr<camera_backend::CameraBackend> backend, application::CameraTimeouts timeouts,
    const platform::Clock& clock) {
  auto frames = build_synthetic_frames(0, kSyntheticFrameCount);
  // Rendering comes first, so an encoding failure returns before a camera service is built.
  if (!frames) return std::unexpected(synthetic_frames_failure(frames.error()));
  return assemble_preview_source(std::make_shared<application::CameraService>(std::move(backend), timeouts, clock),
                                 std::move(*frames), clock);
}

}  // namespace kestrum::app
