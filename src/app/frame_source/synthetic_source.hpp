// The synthetic frame source: eight pre-rendered 1280 × 720 frames of a machined plate (bore,
// pad, mounting holes, an orange defect and a moving scan line), JPEG-encoded once at start.
// The source has no clock: the preview advances it by one frame per successful pull.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "camera_backend/codec_error.hpp"
#include "model/command_error.hpp"
#include "model/frame.hpp"
#include "model/geometry.hpp"
#include "model/inspection.hpp"

namespace kestrum::app {

inline constexpr std::uint32_t kSyntheticWidth = 1280;
inline constexpr std::uint32_t kSyntheticHeight = 720;
inline constexpr std::size_t kSyntheticFrameCount = 8;
inline constexpr int kSyntheticJpegQuality = 84;
inline constexpr const char* kSyntheticCameraName = "Synthetic camera";

// The defect disc as the synthetic ROI evaluation counts it.
inline constexpr std::uint32_t kSyntheticDefectX = 820;
inline constexpr std::uint32_t kSyntheticDefectY = 355;
inline constexpr std::uint32_t kSyntheticDefectSquaredRadius = 785;

using SyntheticFrames = std::vector<std::vector<std::uint8_t>>;

// The RGB picture of one phase, before encoding.
model::RgbFrame render_synthetic_pixels(std::uint32_t phase);
// One JPEG frame (quality 84), or the encoder's refusal.
std::expected<std::vector<std::uint8_t>, camera_backend::CodecError> render_synthetic_frame(std::uint32_t phase);
// Frames for indices first .. end − 1 with phase index × 8; stops at the first failure.
std::expected<SyntheticFrames, camera_backend::CodecError> build_synthetic_frames(std::uint32_t first,
                                                                                  std::uint32_t end);

// Pixels of the ROI inside the defect disc (squared distance below the limit).
std::uint64_t synthetic_defect_pixels(const model::Roi& roi);

inline constexpr double kSyntheticThresholdPercent = 1.0;

// How much of a ROI the defect covers, on the fixed figures of the synthetic scene (not on
// the pixels on screen): "ok" below 1 %, else "ng". Refuses ROIs the engine's check refuses.
std::expected<model::RoiEvaluationResult, model::CommandError> evaluate_synthetic_roi(const model::Roi& roi);

}  // namespace kestrum::app
