// Preview frame serving. A pull never touches RGB pixels: no decoding, no encoding; the
// JPEG is copied once into the frame and once into the packet.
#include "app/frame_source/preview_frame.hpp"

#include <cstring>

#include "app/frame_source/frame_evidence.hpp"

namespace kestrum::app {

using model::CommandError;

// Answers a preview pull with one packet holding a frame's identity and its JPEG.
// current_preview_frame picks the frame, register_preview_evidence stores it under a new identity,
// and encode_preview_frame_packet joins the two. The caller can later pass that identity to
// resolve_preview_evidence to measure on the very frame that was shown. The source generation is
// checked after the frame is read and again when it is registered, so a source change in between
// yields an error and no packet.
std::expected<std::vector<std::uint8_t>, CommandError> serve_preview_frame(PreviewSource& source) {
  if (!source.preview_running.load()) {
    return std::unexpected(
        CommandError::make_recoverable("preview_stopped", "Preview is stopped. Start it before requesting a frame."));
  }
  auto frame = current_preview_frame(source);
  if (!frame) return std::unexpected(frame.error());
  // Copied before the frame is moved into the evidence store, as the packet still needs the bytes.
  std::vector<std::uint8_t> jpeg = frame->jpeg;
  auto identity = register_preview_evidence(source, std::move(*frame));
  if (!identity) return std::unexpected(identity.error());
  return encode_preview_frame_packet(*identity, jpeg);
}

// Makes the same checks in the same order as take_current_frame, but leaves the JPEG undecoded and
// advances the synthetic counter.
std::expected<PreviewFrame, CommandError> current_preview_frame(PreviewSource& source) {
  const PreviewState::Snapshot taken = source.state->read();
  PreviewFrame frame;
  frame.source_generation = taken.generation;
  if (taken.native) {
    if (source.pending_camera_controls.load() > 0) return std::unexpected(camera_control_pending_error());
    const model::CameraStatus status = source.camera->status();
    if (status.lifecycle == model::CameraLifecycle::Error) return std::unexpected(camera_stream_failed_error(status));
    if (status.lifecycle != model::CameraLifecycle::Running) {
      return std::unexpected(CommandError::make_recoverable(
          "camera_not_running", "The camera must be running before requesting a preview frame."));
    }
    auto latest = source.camera->latest_frame();
    if (!latest) {
      return std::unexpected(CommandError::make_recoverable(
          "camera_frame_pending", "Wait for the first camera frame before requesting a preview frame."));
    }
    frame.jpeg = *latest->jpeg;
    frame.camera_name = camera_name_of(status);
    frame.width = latest->width;
    frame.height = latest->height;
    frame.sequence = latest->sequence;
    frame.captured_at_ms = latest->captured_at_ms;
    frame.native = true;
  } else {
    // fetch_add returns the old value, so adding 1 gives the number of this pull, and parallel
    // pulls get different numbers. From 9 the pull becomes 10, and with 4 frames it shows index 2.
    const std::uint64_t n = source.synthetic_pulls.fetch_add(1) + 1;
    const auto& frames = *source.synthetic_frames;
    frame.jpeg = frames[n % frames.size()];
    describe_synthetic_frame(source, n, frame);
  }
  if (source.state->generation() != taken.generation) return std::unexpected(frame_source_changed_error());
  return frame;
}

std::expected<std::string, CommandError> register_preview_evidence(PreviewSource& source, PreviewFrame frame) {
  // Checked again because a control change may have begun since the frame was read.
  if (source.pending_camera_controls.load() > 0) return std::unexpected(camera_control_pending_error());
  // The comparison and the insertion share one hold of the state lock, so the generation cannot
  // change between them. The store's own mutex is taken inside it.
  return source.state->with_lock([&](PreviewState::Snapshot s) -> std::expected<std::string, CommandError> {
    if (s.generation != frame.source_generation) return std::unexpected(frame_source_changed_error());
    return source.evidence->register_frame(std::move(frame));
  });
}

// The layout is magic, identity, JPEG, without lengths or separators. A 32-digit identity and a
// 1000-byte JPEG give 1032 bytes plus the magic.
std::vector<std::uint8_t> encode_preview_frame_packet(std::string_view identity, std::span<const std::uint8_t> jpeg) {
  std::vector<std::uint8_t> packet(kPreviewPacketMagic.size() + identity.size() + jpeg.size());
  std::uint8_t* out = packet.data();
  std::memcpy(out, kPreviewPacketMagic.data(), kPreviewPacketMagic.size());
  out += kPreviewPacketMagic.size();
  std::memcpy(out, identity.data(), identity.size());
  out += identity.size();
  // An empty span may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!jpeg.empty()) std::memcpy(out, jpeg.data(), jpeg.size());
  return packet;
}

}  // namespace kestrum::app
