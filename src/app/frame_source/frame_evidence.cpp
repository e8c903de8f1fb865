// Taking, checking and resolving frame evidence. The camera service is never called while
// the preview state lock is held here (except for the size and sequence reads, whose lock
// order is preview state, then the camera's status and frame slot).
#include "app/frame_source/frame_evidence.hpp"

#include "camera_backend/jpeg/jpeg_codec.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

// Freezes the current frame of the preview source for one operation, and finds earlier preview
// frames again by identity. take_current_frame does the taking for the three capture functions,
// which differ in the buffers and fields they hand on. The source generation is read before the
// frame is taken and compared again afterwards, so a frame that straddles a source change is
// refused. resolve_preview_evidence starts from a stored JPEG instead and decodes it again. Errors
// are recoverable where waiting or retrying can help, and unrecoverable where a preview JPEG does
// not decode or has another size.
CommandError recoverable(std::string code, std::string message) {
  return CommandError::make_recoverable(std::move(code), std::move(message));
}

}  // namespace

CommandError camera_control_pending_error() {
  return recoverable("camera_control_pending",
                     "Wait for the camera control outcome and a strictly newer frame before using camera evidence.");
}

CommandError frame_source_changed_error() {
  return recoverable("frame_source_changed",
                     "The camera source or its controls changed while this operation was running. Run it again on the "
                     "current frame source.");
}

CommandError camera_stream_failed_error(const model::CameraStatus& status) {
  return recoverable("camera_stream_failed", status.last_error.value_or("The camera stream stopped unexpectedly."));
}

// Leaves jpeg and source_generation as they are. The capture time is the moment of this call, so
// describing the same sequence twice can give two different times.
void describe_synthetic_frame(const PreviewSource& source, std::uint64_t sequence, PreviewFrame& frame) {
  frame.camera_name = kSyntheticCameraName;
  frame.width = kSyntheticWidth;
  frame.height = kSyntheticHeight;
  frame.sequence = sequence;
  frame.captured_at_ms = source.clock->wall_clock_ms();
  frame.native = false;
}

std::string current_frame_source_name(const PreviewSource& source) {
  return source.state->with_lock([&](PreviewState::Snapshot s) -> std::string {
    return s.native ? camera_name_of(source.camera->status()) : kSyntheticCameraName;
  });
}

// For the synthetic source this is the pull counter, which current_preview_frame advances; reading
// it here does not.
std::uint64_t current_preview_sequence(const PreviewSource& source) {
  return source.state->with_lock([&](PreviewState::Snapshot s) {
    return s.native ? source.camera->status().sequence : source.synthetic_pulls.load();
  });
}

// Falls back to the synthetic size when a native camera has no negotiated size yet, so the caller
// gets a size in every case. Use latest_frame_size where a missing camera frame has to be noticed.
model::Size current_frame_size(const PreviewSource& source) {
  return source.state->with_lock([&](PreviewState::Snapshot s) {
    if (s.native) {
      if (auto size = source.camera->status().negotiated_size) return *size;
    }
    return model::Size{kSyntheticWidth, kSyntheticHeight};
  });
}

// Takes a native size from the newest frame itself, not from the negotiated format, and returns
// none until the camera has delivered one.
std::optional<model::Size> latest_frame_size(const PreviewSource& source) {
  return source.state->with_lock([&](PreviewState::Snapshot s) -> std::optional<model::Size> {
    if (!s.native) return model::Size{kSyntheticWidth, kSyntheticHeight};
    if (auto frame = source.camera->latest_frame()) return model::Size{frame->width, frame->height};
    return std::nullopt;
  });
}

namespace {

// The current frame with the source's own buffers: a camera frame's JPEG and pixels are shared,
// immutable; a synthetic frame's JPEG is one of the source's, its pixels decoded here.
struct TakenFrame {
  // Its jpeg member stays empty here; the bytes are in the shared buffer below, and only
  // capture_frame_evidence copies them in.
  PreviewFrame described;
  SharedBytes jpeg;
  // Null for a synthetic frame. The capture functions test this pointer to choose between it and
  // decoded_rgb.
  SharedBytes shared_rgb;
  std::vector<std::uint8_t> decoded_rgb;
};

// `label` completes the error texts: "measuring" gives "The camera must be running before
// measuring." The preview state is read as a snapshot and not kept locked, so the camera calls and
// the decoding below run without that lock.
std::expected<TakenFrame, CommandError> take_current_frame(const PreviewSource& source, std::string_view label) {
  const PreviewState::Snapshot taken = source.state->read();
  TakenFrame frame;
  PreviewFrame& described = frame.described;
  described.source_generation = taken.generation;
  if (taken.native) {
    // While a control change is pending, the newest frame may still show the old setting, so it is
    // refused before the camera is asked for anything.
    if (source.pending_camera_controls.load() > 0) return std::unexpected(camera_control_pending_error());
    const model::CameraStatus status = source.camera->status();
    // Checked before the general test for Running, which would otherwise hide the camera's own
    // error text behind "camera_not_running".
    if (status.lifecycle == model::CameraLifecycle::Error) return std::unexpected(camera_stream_failed_error(status));
    if (status.lifecycle != model::CameraLifecycle::Running) {
      return std::unexpected(
          recoverable("camera_not_running", "The camera must be running before " + std::string(label) + "."));
    }
    // A running camera may not have delivered a frame yet, so this case has its own error that
    // tells the user to wait.
    auto latest = source.camera->latest_frame();
    if (!latest) {
      return std::unexpected(
          recoverable("camera_frame_pending", "Wait for the first camera frame before " + std::string(label) + "."));
    }
    frame.jpeg = std::move(latest->jpeg);
    frame.shared_rgb = std::move(latest->rgb);
    described.width = latest->width;
    described.height = latest->height;
    described.sequence = latest->sequence;
    described.captured_at_ms = latest->captured_at_ms;
    described.native = true;
    described.camera_name = camera_name_of(status);
  } else {
    // Only loads the counter, so this is the synthetic frame of the latest pull: after pull 10
    // with 4 frames, both this function and current_preview_frame use index 10 % 4 = 2. The frame
    // list must not be empty, because its size is the divisor.
    const std::uint64_t counter = source.synthetic_pulls.load();
    const auto& frames = *source.synthetic_frames;
    // Points at one JPEG but shares ownership of the whole list, so the bytes stay valid without a
    // copy for as long as this pointer lives.
    frame.jpeg = SharedBytes(source.synthetic_frames, &frames[counter % frames.size()]);
    auto rgb = decode_preview_jpeg(*frame.jpeg, kSyntheticWidth, kSyntheticHeight);
    if (!rgb) return std::unexpected(rgb.error());
    frame.decoded_rgb = std::move(*rgb);
    describe_synthetic_frame(source, counter, described);
  }
  // The source may have changed between the snapshot and the reads above, which would pair a frame
  // with the wrong generation; a changed number discards the frame.
  if (source.state->generation() != taken.generation) return std::unexpected(frame_source_changed_error());
  return frame;
}

// Copies shared camera pixels, because other holders may still read them, but moves pixels decoded
// for this frame. After a synthetic frame, decoded_rgb must not be used again.
std::vector<std::uint8_t> owned_rgb(TakenFrame& frame) {
  return frame.shared_rgb ? *frame.shared_rgb : std::move(frame.decoded_rgb);
}

}  // namespace

std::expected<FrameEvidence, CommandError> capture_frame_evidence(const PreviewSource& source, std::string_view label) {
  auto frame = take_current_frame(source, label);
  if (!frame) return std::unexpected(std::move(frame.error()));
  FrameEvidence evidence{std::move(frame->described), {}};
  evidence.jpeg = *frame->jpeg;
  evidence.rgb = owned_rgb(*frame);
  return evidence;
}

// Avoids a pixel copy for both kinds of source: camera pixels are passed on by pointer, and
// decoded synthetic pixels are moved into a new shared buffer.
std::expected<SharedFramePixels, CommandError> capture_frame_pixels(const PreviewSource& source,
                                                                    std::string_view label) {
  auto frame = take_current_frame(source, label);
  if (!frame) return std::unexpected(std::move(frame.error()));
  SharedBytes rgb =
      frame->shared_rgb ? std::move(frame->shared_rgb) : camera_backend::share_bytes(std::move(frame->decoded_rgb));
  return SharedFramePixels{std::move(rgb), frame->described.width, frame->described.height,
                           frame->described.source_generation};
}

std::expected<RgbFrameEvidence, CommandError> capture_rgb_frame_evidence(const PreviewSource& source,
                                                                         std::string_view label) {
  auto frame = take_current_frame(source, label);
  if (!frame) return std::unexpected(std::move(frame.error()));
  return RgbFrameEvidence{owned_rgb(*frame), frame->described.width, frame->described.height,
                          frame->described.sequence};
}

// For callers that did longer work on a frame: pass the generation the frame was taken at, and an
// error means the result belongs to a replaced source. It tells only about the moment of the call,
// since no lock is held afterwards.
std::expected<void, CommandError> check_frame_source_unchanged(const PreviewSource& source, std::uint64_t generation) {
  if (source.state->generation() != generation) return std::unexpected(frame_source_changed_error());
  return {};
}

// Accepts exactly 32 lower-case hex digits, the form register_frame hands out. Upper-case digits
// or a UUID with hyphens (36 characters) are refused.
bool is_evidence_identity(std::string_view identity) {
  if (identity.size() != 32) return false;
  for (char c : identity) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A malformed identity and one no longer in the store give different errors, so the caller can
// tell "no frame shown yet" from "frame evicted or cleared".
std::expected<FrameEvidence, CommandError> resolve_preview_evidence(const PreviewSource& source,
                                                                    std::string_view identity) {
  if (!is_evidence_identity(identity)) {
    return std::unexpected(recoverable("preview_evidence_invalid", "Wait for a displayed preview frame before measuring."));
  }
  auto entry = source.evidence->find(std::string(identity));
  if (!entry) {
    return std::unexpected(recoverable(
        "preview_evidence_expired",
        "The displayed preview frame is no longer available. Try the measurement again on the live preview."));
  }
  // Being in the store is not enough: the frame must also come from the current generation. This
  // is checked before the decoding, so a stale frame costs no decode.
  if (source.state->generation() != entry->source_generation) return std::unexpected(frame_source_changed_error());
  auto rgb = decode_preview_jpeg(entry->jpeg, entry->width, entry->height);
  if (!rgb) return std::unexpected(rgb.error());
  return FrameEvidence{std::move(*entry), std::move(*rgb)};
}

std::expected<std::vector<std::uint8_t>, CommandError> decode_preview_jpeg(std::span<const std::uint8_t> jpeg,
                                                                           std::uint32_t width, std::uint32_t height) {
  auto decoded = camera_backend::decode_jpeg_rgb(jpeg);
  if (!decoded) {
    return std::unexpected(CommandError::make_unrecoverable(
        "preview_frame_invalid", "Unable to decode the current preview frame: " + decoded.error().reason));
  }
  // The pixels carry no size of their own once returned, so a JPEG whose real size differs from
  // the described one would be read with the wrong row length. A 640 × 480 image described as 1280
  // × 720 ends here.
  if (decoded->width != width || decoded->height != height) {
    return std::unexpected(CommandError::make_unrecoverable(
        "preview_frame_size_invalid", "Decoded preview is " + std::to_string(decoded->width) + " × " +
                                          std::to_string(decoded->height) + ", expected " + std::to_string(width) +
                                          " × " + std::to_string(height) + "."));
  }
  return std::move(decoded->bytes);
}

}  // namespace kestrum::app
