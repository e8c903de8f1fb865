// Preview state changes and the assembly of the preview source.
#include "app/frame_source/preview_source.hpp"

#include <limits>

namespace kestrum::app {

std::uint64_t PreviewState::begin_source_change(PreviewEvidenceStore& store, bool native) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    native_ = native;
    if (generation_ != std::numeric_limits<std::uint64_t>::max()) ++generation_;
    generation = generation_;
  }
  store.clear();
  return generation;
}

std::expected<std::unique_ptr<PreviewSource>, std::string> create_preview_source(
    std::shared_ptr<camera_backend::CameraBackend> backend, application::CameraTimeouts timeouts,
    const platform::Clock& clock) {
  auto frames = build_synthetic_frames(0, kSyntheticFrameCount);
  if (!frames) return std::unexpected(std::string(kSyntheticFramesFailure) + ": " + frames.error());
  auto source = std::make_unique<PreviewSource>();
  source->clock = &clock;
  source->camera = std::make_shared<application::CameraService>(std::move(backend), timeouts, clock);
  source->synthetic_frames = std::make_shared<const SyntheticFrames>(std::move(*frames));
  return source;
}

}  // namespace kestrum::app
