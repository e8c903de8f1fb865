// Frame evidence: the current frame of the active source frozen for one operation, with the
// frame-source generation at which it was taken, and the checks that the source has not
// changed since. Refuses frames of a camera whose control change is in flight, of a camera
// that is not running, and any frame whose generation was replaced meanwhile.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_source/evidence_store.hpp"
#include "app/frame_source/preview_source.hpp"
#include "camera_backend/camera_backend.hpp"
#include "model/command_error.hpp"
#include "model/frame.hpp"
#include "model/geometry.hpp"
#include "model/inspection.hpp"
#include "model/manual_measurement.hpp"
#include "model/reference.hpp"

namespace kestrum::app {

using model::FrameEvidence;
using model::RgbFrameEvidence;
using camera_backend::SharedBytes;

// The pixels of the current frame for work that only reads them: shared with the camera's
// frame slot rather than copied (a camera frame is never changed once published), without its
// JPEG, and with the generation they were taken at.
struct SharedFramePixels {
  SharedBytes rgb;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t generation = 0;
};

inline constexpr const char* kDefaultCameraName = "Native camera";
inline std::string default_camera_name() { return kDefaultCameraName; }

// The name a native camera's frames carry as their source.
inline std::string camera_name_of(const model::CameraStatus& status) {
  return status.active_camera ? status.active_camera->name : default_camera_name();
}

// The source name that evidence taken now would carry (and a run's result would record): the
// synthetic camera's, or the native camera's, whether or not it has a frame to give.
std::string current_frame_source_name(const PreviewSource& source);

// The error texts shared with the preview frame serving.
model::CommandError camera_control_pending_error();
model::CommandError frame_source_changed_error();
model::CommandError camera_stream_failed_error(const model::CameraStatus& status);

// Names synthetic frame `sequence` (its JPEG aside) as taken now.
void describe_synthetic_frame(const PreviewSource& source, std::uint64_t sequence, model::PreviewFrame& frame);

std::uint64_t current_preview_sequence(const PreviewSource& source);
model::Size current_frame_size(const PreviewSource& source);
std::optional<model::Size> latest_frame_size(const PreviewSource& source);

std::expected<FrameEvidence, model::CommandError> capture_frame_evidence(const PreviewSource& source,
                                                                         std::string_view label);
std::expected<SharedFramePixels, model::CommandError> capture_frame_pixels(const PreviewSource& source,
                                                                          std::string_view label);
std::expected<RgbFrameEvidence, model::CommandError> capture_rgb_frame_evidence(const PreviewSource& source,
                                                                                std::string_view label);
std::expected<void, model::CommandError> check_frame_source_unchanged(const PreviewSource& source,
                                                                      std::uint64_t generation);
std::expected<FrameEvidence, model::CommandError> resolve_preview_evidence(const PreviewSource& source,
                                                                           std::string_view identity);
std::expected<std::vector<std::uint8_t>, model::CommandError> decode_preview_jpeg(std::span<const std::uint8_t> jpeg,
                                                                                  std::uint32_t width,
                                                                                  std::uint32_t height);

bool is_evidence_identity(std::string_view identity);

// The frozen frames of calibrations and manual measurements (held by the AppState).
using RecentManualMeasurements = RecentManualMeasurementsOf<FrameEvidence, model::ManualMeasurementResult>;

// The newest reference inspection results with both frames, for their reports (held by the
// AppState).
using RecentInspectionResults = RecentInspectionResultsOf<model::ReferenceInspectionResult, model::ReferenceAsset>;

// Fills the evidence fields of a manual measurement result (`evidence_id`, `frame_source`,
// `frame_sequence`, `captured_at_ms`, `frame_hash`).
template <typename ManualMeasurementResult>
void bind_evidence(ManualMeasurementResult& result, const std::string& identity, const FrameEvidence& evidence,
                   const std::string& frame_hash) {
  result.evidence_id = identity;
  result.frame_source = evidence.camera_name;
  result.frame_sequence = evidence.sequence;
  result.captured_at_ms = evidence.captured_at_ms;
  result.frame_hash = frame_hash;
}

}  // namespace kestrum::app
